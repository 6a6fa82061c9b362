// IEnumPins over a FilterBase's pins, tolerant of pins handed out before a change of the pin set.
#pragma once

#include "platform/dshow.h"

#include <vector>

namespace corvane {

class FilterBase;
class PinBase;

// A plain COM object (not counted among the module's live objects; the filter it
// holds is). Created with one reference; holds a counted reference on the filter.
// Any thread; the enumerator itself is not meant for concurrent use, like every
// COM enumerator, but its reference count is interlocked.
class PinEnumerator final : public IEnumPins {
public:
    explicit PinEnumerator(FilterBase* filter);
    PinEnumerator(const PinEnumerator&) = delete;
    PinEnumerator& operator=(const PinEnumerator&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumPins** enumerator) override;

private:
    struct CloneTag {};
    PinEnumerator(const PinEnumerator& source, CloneTag);
    virtual ~PinEnumerator();

    bool OutOfStep() const;
    void ReadPinSet();
    bool WasHandedOut(PinBase* pin) const;

    LONG position;
    LONG pinCount;
    FilterBase* filter;
    LONG version;
    LONG volatile referenceCount;
    // Pins given out since creation or the last Reset, so that a renewed pin set
    // does not give them twice.
    std::vector<PinBase*> handedOut;
};

}  // namespace corvane
