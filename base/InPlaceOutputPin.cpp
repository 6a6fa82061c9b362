// The filter's output pin "Output": the upstream side's types, buffers mirrored from
// the input allocator, and seeking passed upstream.
#include "base/InPlaceOutputPin.h"

#include "base/InPlaceTransformFilter.h"
#include "base/RuntimeObjects.h"

#include <limits>

namespace corvane {

// The seeking pass-through is made on the first seeking request, not here.
InPlaceOutputPin::InPlaceOutputPin(InPlaceTransformFilter* owner, CRITICAL_SECTION* lock, HRESULT* result)
    : OutputPinBase(nullptr, owner, lock, result, PLATFORM_WIDE("Output")),
      owner(owner),
      checking(FALSE),
      positionPassThrough(nullptr)
{
}

InPlaceOutputPin::~InPlaceOutputPin()
{
    IUnknown* passThrough = positionPassThrough.exchange(nullptr);
    if (passThrough != nullptr) passThrough->Release();
}

HRESULT STDMETHODCALLTYPE InPlaceOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // Other interfaces go to the generic output pin; *ppv was cleared so that a failed creation
    // below leaves it null.
    if (!IsEqualGUID(riid, IID_IMediaPosition) && !IsEqualGUID(riid, IID_IMediaSeeking))
        return OutputPinBase::NonDelegatingQueryInterface(riid, ppv);

    IUnknown* passThrough = positionPassThrough.load();
    if (passThrough == nullptr) {
        IUnknown* created = nullptr;
        // The pass-through is aggregated with the pin's owner as outer and asks the input pin's
        // upstream peer, so seeking reaches the filter upstream.
        const HRESULT hr = CreateSeekingPassThrough(Owner(), FALSE, owner->InputPin().PinInterface(), &created);
        if (FAILED(hr)) return hr;
        // Two first requests on two threads: the one that stores first is kept.
        IUnknown* expected = nullptr;
        // The thread that loses releases its copy and uses the stored one, so the pin keeps a
        // single pass-through.
        if (positionPassThrough.compare_exchange_strong(expected, created)) {
            passThrough = created;
        } else {
            created->Release();
            passThrough = expected;
        }
    }
    return passThrough->QueryInterface(riid, ppv);
}

HRESULT InPlaceOutputPin::CheckType(const AM_MEDIA_TYPE* type)
{
    CritSecLock hold(Lock());
    // The flag is read under the recursive lock, so a check that re-enters on the same thread
    // accepts while other threads wait.
    if (checking) return S_OK;
    checking = TRUE;
    HRESULT hr = owner->CheckPinType(PINDIR_OUTPUT, type);
    InPlaceInputPin& input = owner->InputPin();
    // Other results of CheckPinType are returned unchanged; for example, an acceptable type with
    // the input unconnected gives VFW_E_NOT_CONNECTED.
    if (hr == S_OK && !input.IsConnected()) {
        hr = VFW_E_NOT_CONNECTED;  // the output side follows the input side
    } else if (hr == S_OK && FAILED(owner->CheckTypePair(&input.ConnectionType(), type))) {
        hr = VFW_E_TYPE_NOT_ACCEPTED;
    }
    checking = FALSE;
    return hr;
}

HRESULT InPlaceOutputPin::SetType(const AM_MEDIA_TYPE* type)
{
    CritSecLock hold(Lock());
    if (!owner->InputPin().IsConnected()) return VFW_E_NOT_CONNECTED;
    // The base records the type before the processor takes its format, and a failure in the base
    // leaves the processor's format unchanged.
    const HRESULT hr = OutputPinBase::SetType(type);
    if (FAILED(hr)) return hr;
    return owner->SetPinType(PINDIR_OUTPUT, type);
}

HRESULT InPlaceOutputPin::SizeBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    if (allocator == nullptr || request == nullptr) return E_POINTER;
    InPlaceInputPin& input = owner->InputPin();
    if (input.IsConnected()) {
        IMemAllocator* inputAllocator = nullptr;
        // If the input allocator cannot be had, the request from downstream is kept as given.
        if (SUCCEEDED(input.GetAllocator(&inputAllocator)) && inputAllocator != nullptr) {
            inputAllocator->GetProperties(request);
            inputAllocator->Release();
        }
        // A mono input leaves as stereo: each frame takes twice the bytes.
        if (owner->InputFormat()->nChannels == 1 && owner->OutputFormat()->nChannels == 2) {
            // Example: 4096 bytes become 8192. A size above half the LONG maximum would overflow,
            // so it is refused.
            if (request->cbBuffer > std::numeric_limits<LONG>::max() / 2) return E_OUTOFMEMORY;
            request->cbBuffer *= 2;
        }
    }
    ALLOCATOR_PROPERTIES actual = {0, 0, 0, 0};
    const HRESULT hr = allocator->SetProperties(request, &actual);
    // The caller gets what the allocator actually granted, which may differ from the request.
    if (SUCCEEDED(hr)) *request = actual;
    return hr;
}

HRESULT STDMETHODCALLTYPE InPlaceOutputPin::EnumMediaTypes(IEnumMediaTypes** enumerator)
{
    if (enumerator == nullptr) return E_POINTER;
    *enumerator = nullptr;
    IPin* upstream = nullptr;
    {
        // The upstream pin is asked without the filter lock, which is never held
        // across a call into another filter.
        CritSecLock hold(Lock());
        upstream = owner->InputPin().ConnectedPin();
        if (upstream == nullptr) return VFW_E_NOT_CONNECTED;
        // This reference keeps the upstream pin alive after the lock is released.
        upstream->AddRef();
    }
    const HRESULT hr = upstream->EnumMediaTypes(enumerator);
    upstream->Release();
    return hr;
}

}  // namespace corvane
