// The filter's input pin "Input": type checks through the filter's format rules,
// rendering of received samples, and flushes, segments and end of stream passed on.
#include "base/InPlaceInputPin.h"

#include "base/InPlaceTransformFilter.h"

namespace corvane {

InPlaceInputPin::InPlaceInputPin(InPlaceTransformFilter* owner, CRITICAL_SECTION* lock, HRESULT* result)
    : InputPinBase(nullptr, owner, lock, result, PLATFORM_WIDE("Input")), owner(owner), checking(FALSE)
{
}

HRESULT InPlaceInputPin::CheckType(const AM_MEDIA_TYPE* type)
{
    CritSecLock hold(Lock());
    if (checking) return S_OK;
    checking = TRUE;
    HRESULT hr = owner->CheckPinType(PINDIR_INPUT, type);
    InPlaceOutputPin& output = owner->OutputPin();
    if (hr == S_OK && output.IsConnected() && FAILED(owner->CheckTypePair(type, &output.ConnectionType())))
        hr = VFW_E_TYPE_NOT_ACCEPTED;
    checking = FALSE;
    return hr;
}

HRESULT InPlaceInputPin::SetType(const AM_MEDIA_TYPE* type)
{
    InputPinBase::SetType(type);
    return owner->SetPinType(PINDIR_INPUT, type);
}

HRESULT InPlaceInputPin::CompletePeer(IPin* /*pin*/)
{
    InPlaceOutputPin& output = owner->OutputPin();
    if (!output.IsConnected()) return S_OK;
    const HRESULT hr = owner->CheckTypePair(&ConnectionType(), &output.ConnectionType());
    if (SUCCEEDED(hr)) return hr;
    IFilterGraph* graph = owner->Graph();
    if (graph == nullptr) return VFW_E_NOT_IN_GRAPH;
    return graph->Reconnect(output.PinInterface());
}

HRESULT STDMETHODCALLTYPE InPlaceInputPin::Receive(IMediaSample* sample) { return owner->Stream().Receive(sample); }

HRESULT STDMETHODCALLTYPE InPlaceInputPin::EndOfStream() { return owner->Stream().EndOfStream(); }

HRESULT STDMETHODCALLTYPE InPlaceInputPin::BeginFlush()
{
    // The connection is only changed while the filter is stopped, and upstream flushes
    // only an active filter, so the output's peer stays put without the lock.
    InPlaceOutputPin& output = owner->OutputPin();
    if (output.IsConnected()) {
        const HRESULT hr = output.PassBeginFlush();
        if (FAILED(hr)) return hr;
    }
    return InputPinBase::BeginFlush();
}

HRESULT STDMETHODCALLTYPE InPlaceInputPin::EndFlush()
{
    // Under the streaming lock, so that a sample still being rendered reaches
    // downstream while it is flushing, not after.
    CritSecLock streaming(owner->Stream().StreamingLock());
    InPlaceOutputPin& output = owner->OutputPin();
    if (output.IsConnected()) {
        const HRESULT hr = output.PassEndFlush();
        if (FAILED(hr)) return hr;
    }
    return InputPinBase::EndFlush();
}

HRESULT STDMETHODCALLTYPE InPlaceInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    // Ordered with the samples around it.
    CritSecLock streaming(owner->Stream().StreamingLock());
    InPlaceOutputPin& output = owner->OutputPin();
    if (output.IsConnected()) {
        const HRESULT hr = output.PassNewSegment(start, stop, rate);
        if (FAILED(hr)) return hr;
    }
    return InputPinBase::NewSegment(start, stop, rate);
}

}  // namespace corvane
