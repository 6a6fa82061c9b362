// A concrete output pin on OutputPinBase for tests, with scripted hooks that record their calls.
#pragma once

#include "base/OutputPinBase.h"
#include "support/TestMediaTypes.h"

#include <optional>
#include <vector>

namespace corvane {

class TestOutputPin : public OutputPinBase {
public:
    TestOutputPin(FilterBase* filter, CRITICAL_SECTION* lock, HRESULT* result, CallLog* log);

    // Scripted hooks: a set result replaces the base class's behaviour.
    std::optional<HRESULT> activateResult;
    std::optional<HRESULT> deactivateResult;
    std::optional<HRESULT> runResult;
    // CheckType accepts every type, or only these subtype numbers when the list is
    // not empty; other types get refusal.
    std::vector<DWORD> accepted;
    HRESULT refusal = S_FALSE;
    // The pin's own proposals, answered by TypeAt; none leaves TypeAt to the base class.
    std::vector<MediaTypeRecord> proposals;
    LONG typeVersion = 1;
    // SizeBuffers fails with this before touching the allocator when set; otherwise it
    // asks the allocator for sizeRequest when set, else for what it was given.
    std::optional<HRESULT> sizeBuffersResult;
    std::optional<ALLOCATOR_PROPERTIES> sizeRequest;
    std::vector<ALLOCATOR_PROPERTIES> sizeRequests;
    // CreateAllocator fails with createAllocatorResult when set; otherwise it hands out
    // ownAllocator (counted) when set, else the base's allocator.
    std::optional<HRESULT> createAllocatorResult;
    IMemAllocator* ownAllocator = nullptr;

    LONG TypeVersion() override;
    HRESULT Activate() override;
    HRESULT Deactivate() override;
    HRESULT RunFrom(REFERENCE_TIME start) override;
    HRESULT CheckType(const AM_MEDIA_TYPE* type) override;
    HRESULT TypeAt(int position, MediaTypeRecord* type) override;
    HRESULT SizeBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT CreateAllocator(IMemAllocator** allocator) override;

private:
    CallLog* log;
};

}  // namespace corvane
