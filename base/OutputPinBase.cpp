// The generic output pin: allocator choice with its fall-back, and delivery downstream.
#include "base/OutputPinBase.h"

#include "base/RuntimeObjects.h"

namespace corvane {

namespace {

// This does nothing when already null. Otherwise it releases and nulls, so failure paths can call
// it again on the same slot.
void ReleaseAndClear(IMemAllocator** allocator)
{
    if (*allocator == nullptr) return;
    (*allocator)->Release();
    *allocator = nullptr;
}

}  // namespace

OutputPinBase::OutputPinBase(const WCHAR* objectName, FilterBase* filter, CRITICAL_SECTION* lock, HRESULT* result,
                             const WCHAR* name)
    : PinBase(objectName, filter, lock, result, name, PINDIR_OUTPUT), allocator(nullptr), peerInput(nullptr)
{
}

// These are the references taken by CheckPeer and by ChooseAllocator.
OutputPinBase::~OutputPinBase()
{
    if (allocator != nullptr) allocator->Release();
    if (peerInput != nullptr) peerInput->Release();
}

HRESULT OutputPinBase::ChooseAllocator(IMemInputPin* peer, IMemAllocator** chosen)
{
    if (peer == nullptr || chosen == nullptr) return E_POINTER;
    // Whatever *chosen held is released first, which lets CompletePeer pass the pin's own
    // allocator field straight in.
    ReleaseAndClear(chosen);
    ALLOCATOR_PROPERTIES request = {0, 0, 0, 0};
    // The result is ignored. If the peer states no requirements, request stays all zero apart from
    // the alignment fix below.
    peer->GetAllocatorRequirements(&request);
    // An alignment of 0 is raised to 1, so SizeBuffers never sees 0.
    if (request.cbAlign == 0) request.cbAlign = 1;

    // First choice: the downstream pin's own allocator.
    HRESULT hr = peer->GetAllocator(chosen);
    // A peer that succeeds but hands back no allocator is treated like one that has none, and the
    // pin falls back on its own.
    if (SUCCEEDED(hr) && *chosen != nullptr) {
        hr = SizeBuffers(*chosen, &request);
        if (SUCCEEDED(hr)) hr = peer->NotifyAllocator(*chosen, FALSE);
        if (SUCCEEDED(hr)) return S_OK;
    }
    // The peer's allocator is dropped before the fall-back, whether GetAllocator, sizing or
    // notification failed.
    ReleaseAndClear(chosen);

    // Fall back on an allocator of this pin's own.
    hr = CreateAllocator(chosen);
    // A CreateAllocator that succeeds without an allocator becomes E_POINTER, so SizeBuffers is
    // never handed null.
    if (SUCCEEDED(hr) && *chosen == nullptr) hr = E_POINTER;
    if (SUCCEEDED(hr)) hr = SizeBuffers(*chosen, &request);
    if (SUCCEEDED(hr)) hr = peer->NotifyAllocator(*chosen, FALSE);
    if (SUCCEEDED(hr)) return S_OK;
    // On failure *chosen is always null, and the error from the last step tried is returned.
    ReleaseAndClear(chosen);
    return hr;
}

HRESULT OutputPinBase::ObtainBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags)
{
    // There is no allocator before CompletePeer has run or after BreakPeer.
    if (allocator == nullptr) return E_NOINTERFACE;
    return allocator->GetBuffer(sample, start, stop, flags);
}

HRESULT OutputPinBase::DeliverSample(IMediaSample* sample)
{
    if (peerInput == nullptr) return VFW_E_NOT_CONNECTED;
    return peerInput->Receive(sample);
}

HRESULT OutputPinBase::CreateAllocator(IMemAllocator** created) { return NewMemoryAllocator(created); }

HRESULT OutputPinBase::PassEndOfStream()
{
    IPin* peer = ConnectedPin();
    return peer == nullptr ? VFW_E_NOT_CONNECTED : peer->EndOfStream();
}

HRESULT OutputPinBase::PassBeginFlush()
{
    IPin* peer = ConnectedPin();
    return peer == nullptr ? VFW_E_NOT_CONNECTED : peer->BeginFlush();
}

HRESULT OutputPinBase::PassEndFlush()
{
    IPin* peer = ConnectedPin();
    return peer == nullptr ? VFW_E_NOT_CONNECTED : peer->EndFlush();
}

HRESULT OutputPinBase::PassNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    IPin* peer = ConnectedPin();
    return peer == nullptr ? VFW_E_NOT_CONNECTED : peer->NewSegment(start, stop, rate);
}

HRESULT OutputPinBase::Activate()
{
    // Without an allocator, for example on an unconnected pin, activation reports
    // VFW_E_NO_ALLOCATOR.
    if (allocator == nullptr) return VFW_E_NO_ALLOCATOR;
    return allocator->Commit();
}

HRESULT OutputPinBase::Deactivate()
{
    if (allocator == nullptr) return VFW_E_NO_ALLOCATOR;
    return allocator->Decommit();
}

HRESULT OutputPinBase::CheckPeer(IPin* pin)
{
    HRESULT hr = PinBase::CheckPeer(pin);
    if (FAILED(hr)) return hr;
    // A peer input left by an earlier attempt in the same negotiation is released before the new
    // pin is asked, so at most one is held.
    if (peerInput != nullptr) {
        peerInput->Release();
        peerInput = nullptr;
    }
    void* answer = nullptr;
    hr = pin->QueryInterface(IID_IMemInputPin, &answer);
    if (FAILED(hr)) return hr;
    peerInput = static_cast<IMemInputPin*>(answer);
    // A QueryInterface that succeeds but yields null is reported as E_NOINTERFACE.
    return peerInput != nullptr ? S_OK : E_NOINTERFACE;
}

HRESULT OutputPinBase::BreakPeer()
{
    if (allocator != nullptr) {
        // A failed decommit returns before anything is released, so Disconnect then keeps the
        // connection intact.
        const HRESULT hr = allocator->Decommit();
        if (FAILED(hr)) return hr;
        // The release happens only after a successful decommit.
        ReleaseAndClear(&allocator);
    }
    if (peerInput != nullptr) {
        peerInput->Release();
        peerInput = nullptr;
    }
    return S_OK;
}

// The chosen allocator lands directly in the pin's field. If CheckPeer kept no peer input,
// ChooseAllocator answers E_POINTER.
HRESULT OutputPinBase::CompletePeer(IPin* /*pin*/) { return ChooseAllocator(peerInput, &allocator); }

// These calls travel downstream into input pins, so one arriving here is out of place.
HRESULT STDMETHODCALLTYPE OutputPinBase::EndOfStream() { return E_UNEXPECTED; }

HRESULT STDMETHODCALLTYPE OutputPinBase::BeginFlush() { return E_UNEXPECTED; }

HRESULT STDMETHODCALLTYPE OutputPinBase::EndFlush() { return E_UNEXPECTED; }

HRESULT STDMETHODCALLTYPE OutputPinBase::Notify(IBaseFilter* /*sender*/, Quality /*quality*/) { return E_NOTIMPL; }

}  // namespace corvane
