// The filter's input pin "Input": type checks through the filter's format rules,
// rendering of received samples, and flushes, segments and end of stream passed on.
#pragma once

#include "base/InputPinBase.h"

namespace corvane {

class InPlaceTransformFilter;

// Part of the filter: its reference count and its lock are the filter's.
class InPlaceInputPin : public InputPinBase {
public:
    InPlaceInputPin(InPlaceTransformFilter* owner, CRITICAL_SECTION* lock, HRESULT* result);

    // Control thread, filter lock held: the input format rules, and the pair with the
    // output's type while the output is connected. A check that re-enters itself on
    // the same thread accepts.
    HRESULT CheckType(const AM_MEDIA_TYPE* type) override;
    // Control thread: records the type and copies its format into the processor.
    HRESULT SetType(const AM_MEDIA_TYPE* type) override;
    // Control thread, no lock: when the new input no longer fits the connected
    // output, asks the graph to reconnect the output.
    HRESULT CompletePeer(IPin* pin) override;

    // Streaming thread: renders the sample and delivers it (filter lock held throughout).
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
    // Streaming thread: renders the tail and passes end of stream downstream once.
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    // Any thread, no filter lock while telling downstream: a sample in delivery holds
    // that lock, and a downstream pin blocked until it is flushed must hear the flush.
    // The pin then enters the flushing state under the lock.
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    // Streaming thread, filter lock held: downstream first, then this pin.
    HRESULT STDMETHODCALLTYPE EndFlush() override;
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

private:
    InPlaceTransformFilter* owner;
    BOOL checking;
};

}  // namespace corvane
