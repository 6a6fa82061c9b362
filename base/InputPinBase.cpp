// The generic input pin: allocator hand-over, flushing state and the blocking question.
#include "base/InputPinBase.h"

#include "base/FilterBase.h"
#include "base/RuntimeObjects.h"

namespace corvane {

InputPinBase::InputPinBase(const WCHAR* objectName, FilterBase* filter, CRITICAL_SECTION* lock, HRESULT* result,
                           const WCHAR* name)
    : PinBase(objectName, filter, lock, result, name, PINDIR_INPUT), allocator(nullptr), flushing(false)
{
}

InputPinBase::~InputPinBase()
{
    // The pin holds one reference on the allocator it keeps, taken either when GetAllocator
    // creates it or by the AddRef in NotifyAllocator.
    if (allocator != nullptr) allocator->Release();
}

HRESULT STDMETHODCALLTYPE InputPinBase::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, IID_IMemInputPin)) return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return PinBase::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE InputPinBase::QueryInterface(REFIID riid, void** ppv)
{
    // All three IUnknown calls go to Owner(), so a reference taken on the pin is a reference on
    // its owner.
    return Owner()->QueryInterface(riid, ppv);
}

ULONG STDMETHODCALLTYPE InputPinBase::AddRef() { return Owner()->AddRef(); }

ULONG STDMETHODCALLTYPE InputPinBase::Release() { return Owner()->Release(); }

HRESULT InputPinBase::CheckStreamingState()
{
    // Stopped is checked before flushing, so a stopped filter answers VFW_E_WRONG_STATE even while
    // the flushing flag is still set.
    if (Filter()->IsStopped()) return VFW_E_WRONG_STATE;
    return IsFlushing() ? S_FALSE : S_OK;
}

HRESULT InputPinBase::Deactivate()
{
    if (allocator == nullptr) return VFW_E_NO_ALLOCATOR;
    // The flag is cleared here so that a flush cut short by Deactivate does not make the next
    // streaming run answer S_FALSE to every sample.
    flushing = false;
    return allocator->Decommit();
}

HRESULT InputPinBase::BreakPeer()
{
    if (allocator == nullptr) return S_OK;
    // The allocator is released only after a successful decommit; on failure the pin keeps its
    // reference and returns the error.
    const HRESULT hr = allocator->Decommit();
    if (FAILED(hr)) return hr;
    allocator->Release();
    allocator = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE InputPinBase::BeginFlush()
{
    CritSecLock hold(Lock());
    flushing = true;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE InputPinBase::EndFlush()
{
    CritSecLock hold(Lock());
    flushing = false;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE InputPinBase::Notify(IBaseFilter* sender, Quality /*quality*/)
{
    return sender == nullptr ? E_POINTER : S_OK;
}

HRESULT STDMETHODCALLTYPE InputPinBase::GetAllocator(IMemAllocator** out)
{
    if (out == nullptr) return E_POINTER;
    CritSecLock hold(Lock());
    *out = nullptr;
    if (allocator == nullptr) {
        // The allocator is created the first time one is asked for and then reused by later calls.
        const HRESULT hr = NewMemoryAllocator(&allocator);
        if (FAILED(hr)) {
            // The pointer is reset in case the failed call wrote something into it.
            allocator = nullptr;
            return hr;
        }
    }
    *out = allocator;
    // The caller gets its own reference, and the pin keeps the one it already holds.
    allocator->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE InputPinBase::NotifyAllocator(IMemAllocator* given, BOOL /*readOnly*/)
{
    if (given == nullptr) return E_POINTER;
    CritSecLock hold(Lock());
    // The AddRef comes before the old allocator's Release, so handing the same allocator over
    // again never drops its count to zero.
    given->AddRef();
    if (allocator != nullptr) allocator->Release();
    allocator = given;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE InputPinBase::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* /*properties*/)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE InputPinBase::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed)
{
    if (samples == nullptr || processed == nullptr) return E_POINTER;
    *processed = 0;
    HRESULT hr = S_OK;
    // A count of zero or less skips the loop and returns S_OK with processed 0. Otherwise the loop
    // stops at the first result that is not S_OK. For example, with 3 samples where the second
    // gives S_FALSE, processed is 1 and S_FALSE is returned.
    for (LONG i = 0; i < count; ++i) {
        // Through the interface, so that the derived pin's Receive runs.
        hr = static_cast<IMemInputPin*>(this)->Receive(samples[i]);
        if (hr != S_OK) break;
        ++*processed;
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE InputPinBase::ReceiveCanBlock()
{
    // The pin blocks when any output pin of the filter passes samples to a pin that
    // may block; with no connected output it may block on its own work.
    int connectedOutputs = 0;
    FilterBase* filter = Filter();
    for (int i = 0; i < filter->PinCount(); ++i) {
        PinBase* pin = filter->PinAt(i);
        if (pin == nullptr) continue;
        PIN_DIRECTION direction = PINDIR_INPUT;
        const HRESULT hr = pin->QueryDirection(&direction);
        // A pin that cannot tell its direction fails the whole question.
        if (FAILED(hr)) return hr;
        if (direction != PINDIR_OUTPUT) continue;
        IPin* peer = nullptr;
        if (FAILED(pin->ConnectedTo(&peer)) || peer == nullptr) continue;
        ++connectedOutputs;
        void* answer = nullptr;
        const HRESULT queried = peer->QueryInterface(IID_IMemInputPin, &answer);
        peer->Release();
        // A connected peer without IMemInputPin counts as one that may block.
        if (FAILED(queried) || answer == nullptr) return S_OK;
        auto* peerInput = static_cast<IMemInputPin*>(answer);
        const HRESULT blocks = peerInput->ReceiveCanBlock();
        peerInput->Release();
        // Any answer but S_FALSE, failures included, counts as blocking.
        if (blocks != S_FALSE) return S_OK;
    }
    // With no connected output the answer is S_OK, meaning the pin may block.
    return connectedOutputs > 0 ? S_FALSE : S_OK;
}

}  // namespace corvane
