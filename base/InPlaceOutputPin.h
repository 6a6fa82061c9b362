// The filter's output pin "Output": the upstream side's types, buffers mirrored from
// the input allocator, and seeking passed upstream.
#pragma once

#include "base/OutputPinBase.h"

#include <atomic>

namespace corvane {

class InPlaceTransformFilter;

// Part of the filter: its reference count and its lock are the filter's. It can
// only be connected after the input pin, and only with a type that fits the input's.
class InPlaceOutputPin : public OutputPinBase {
public:
    InPlaceOutputPin(InPlaceTransformFilter* owner, CRITICAL_SECTION* lock, HRESULT* result);
    // Releases the seeking pass-through.
    ~InPlaceOutputPin() override;

    // Any thread, no lock: IMediaSeeking and IMediaPosition are answered by a seeking
    // pass-through aggregated on first request, which asks the pin upstream of the
    // input; the rest as a generic output pin.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Control thread, filter lock held: the output format rules, and the pair with the
    // input's type; VFW_E_NOT_CONNECTED while the input is not connected.
    HRESULT CheckType(const AM_MEDIA_TYPE* type) override;
    // Control thread: records the type and copies its format into the processor.
    HRESULT SetType(const AM_MEDIA_TYPE* type) override;
    // Control thread, no lock: the input allocator's count, size, alignment and prefix
    // (size doubled for a mono input with a stereo output), whatever downstream asked.
    HRESULT SizeBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

    // Control thread, filter lock held: the upstream pin's own proposals.
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** enumerator) override;

private:
    InPlaceTransformFilter* owner;
    BOOL checking;
    // Non-delegating IUnknown of the aggregated seeking pass-through, or null.
    std::atomic<IUnknown*> positionPassThrough;
};

}  // namespace corvane
