// A concrete input pin on InputPinBase for tests, with scripted hooks that record their calls.
#pragma once

#include "base/InputPinBase.h"
#include "support/TestMediaTypes.h"

#include <optional>
#include <vector>

namespace corvane {

class TestInputPin : public InputPinBase {
public:
    TestInputPin(FilterBase* filter, CRITICAL_SECTION* lock, HRESULT* result, CallLog* log);

    // Scripted hooks: a set result replaces the base class's behaviour.
    std::optional<HRESULT> activateResult;
    std::optional<HRESULT> deactivateResult;
    std::optional<HRESULT> runResult;
    HRESULT completeResult = S_OK;
    // CheckType accepts every type, or only these subtype numbers when the list is
    // not empty; other types get refusal.
    std::vector<DWORD> accepted;
    HRESULT refusal = S_FALSE;
    // The pin's own proposals, answered by TypeAt; none leaves TypeAt to the base class.
    std::vector<MediaTypeRecord> proposals;
    LONG typeVersion = 1;
    HRESULT receiveResult = S_OK;
    std::vector<IMediaSample*> received;

    LONG TypeVersion() override;
    HRESULT Activate() override;
    HRESULT Deactivate() override;
    HRESULT RunFrom(REFERENCE_TIME start) override;
    HRESULT CheckType(const AM_MEDIA_TYPE* type) override;
    HRESULT CompletePeer(IPin* pin) override;
    HRESULT TypeAt(int position, MediaTypeRecord* type) override;
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;

private:
    CallLog* log;
};

}  // namespace corvane
