// The native seeking pass-through.
#include "posix/SeekingPassThru.h"

// Hands outer and iid to AggregatableObject::Create for this class and returns its result
// unchanged.
HRESULT SeekingPassThru::Create(IUnknown* outer, REFIID iid, void** out)
{
    return AggregatableObject::Create<SeekingPassThru>(outer, iid, out);
}

SeekingPassThru::SeekingPassThru(IUnknown* outer) : AggregatableObject(outer) {}

// IDispatch is given out as the IMediaPosition base because IMediaPosition is the only one of the
// three interfaces derived from IDispatch, so the cast gives one unambiguous pointer; any other
// iid gets nullptr here.
void* SeekingPassThru::FindInterface(REFIID iid)
{
    if (IsEqualGUID(iid, IID_ISeekingPassThru)) return static_cast<ISeekingPassThru*>(this);
    if (IsEqualGUID(iid, IID_IMediaSeeking)) return static_cast<IMediaSeeking*>(this);
    if (IsEqualGUID(iid, IID_IMediaPosition) || IsEqualGUID(iid, IID_IDispatch))
        return static_cast<IMediaPosition*>(this);
    return nullptr;
}

// pPin is checked before the lock is taken, so a null pin gets E_POINTER even after Init and never
// counts as the first call.
HRESULT STDMETHODCALLTYPE SeekingPassThru::Init(BOOL, IPin* pPin)
{
    if (pPin == nullptr) return E_POINTER;
    // The lock pairs with the read in ForwardTo, so a forwarded call sees either no pin or the pin
    // that Init stored.
    std::lock_guard<std::mutex> lock(mutex);
    if (inputPin != nullptr) return E_UNEXPECTED;
    inputPin = pPin;
    return S_OK;
}

template <typename I, typename Call>
HRESULT SeekingPassThru::ForwardTo(REFIID iid, Call call)
{
    // Only the copy of the pointer is made under the lock. The calls to the pin and its peer run
    // unlocked, so an upstream call that blocks or calls back into this object cannot hold up Init
    // or other forwarded calls.
    IPin* pin;
    {
        std::lock_guard<std::mutex> lock(mutex);
        pin = inputPin;
    }
    if (pin == nullptr) return E_UNEXPECTED;
    IPin* upstream = nullptr;
    // ConnectedTo gives a counted peer. A failure or no peer, as for an unconnected pin, becomes
    // E_NOTIMPL rather than the pin's own error.
    if (FAILED(pin->ConnectedTo(&upstream)) || upstream == nullptr) return E_NOTIMPL;
    void* peer = nullptr;
    HRESULT hr = upstream->QueryInterface(iid, &peer);
    // The peer is released as soon as it has been asked, because the interface that QueryInterface
    // returns carries its own count.
    upstream->Release();
    if (FAILED(hr) || peer == nullptr) return E_NOTIMPL;
    I* target = static_cast<I*>(peer);
    // The call's result comes back as it is, and the reference is dropped whatever that result is,
    // so a failed call leaves no count behind.
    hr = call(target);
    target->Release();
    return hr;
}

// ---- IMediaSeeking --------------------------------------------------------

HRESULT STDMETHODCALLTYPE SeekingPassThru::GetCapabilities(DWORD* pCapabilities)
{
    // Each method passes its arguments unchanged, out pointers included, so null checks and the
    // writing of results are left to the upstream implementation. The lambda captures by reference
    // but runs before ForwardTo returns.
    return ForwardTo<IMediaSeeking>(IID_IMediaSeeking,
                                    [&](IMediaSeeking* s) { return s->GetCapabilities(pCapabilities); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::CheckCapabilities(DWORD* pCapabilities)
{
    return ForwardTo<IMediaSeeking>(IID_IMediaSeeking,
                                    [&](IMediaSeeking* s) { return s->CheckCapabilities(pCapabilities); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::IsFormatSupported(const GUID* pFormat)
{
    return ForwardTo<IMediaSeeking>(IID_IMediaSeeking, [&](IMediaSeeking* s) { return s->IsFormatSupported(pFormat); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::QueryPreferredFormat(GUID* pFormat)
{
    return ForwardTo<IMediaSeeking>(IID_IMediaSeeking,
                                    [&](IMediaSeeking* s) { return s->QueryPreferredFormat(pFormat); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::GetTimeFormat(GUID* pFormat)
{
    return ForwardTo<IMediaSeeking>(IID_IMediaSeeking, [&](IMediaSeeking* s) { return s->GetTimeFormat(pFormat); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::IsUsingTimeFormat(const GUID* pFormat)
{
    return ForwardTo<IMediaSeeking>(IID_IMediaSeeking, [&](IMediaSeeking* s) { return s->IsUsingTimeFormat(pFormat); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::SetTimeFormat(const GUID* pFormat)
{
    // This changes the format of the upstream pin itself, so later GetDuration or GetPositions
    // calls made through here report in that format.
    return ForwardTo<IMediaSeeking>(IID_IMediaSeeking, [&](IMediaSeeking* s) { return s->SetTimeFormat(pFormat); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::GetDuration(LONGLONG* pDuration)
{
    return ForwardTo<IMediaSeeking>(IID_IMediaSeeking, [&](IMediaSeeking* s) { return s->GetDuration(pDuration); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::GetStopPosition(LONGLONG* pStop)
{
    return ForwardTo<IMediaSeeking>(IID_IMediaSeeking, [&](IMediaSeeking* s) { return s->GetStopPosition(pStop); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::GetCurrentPosition(LONGLONG* pCurrent)
{
    return ForwardTo<IMediaSeeking>(IID_IMediaSeeking,
                                    [&](IMediaSeeking* s) { return s->GetCurrentPosition(pCurrent); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat,
                                                             LONGLONG Source, const GUID* pSourceFormat)
{
    return ForwardTo<IMediaSeeking>(IID_IMediaSeeking, [&](IMediaSeeking* s) {
        return s->ConvertTimeFormat(pTarget, pTargetFormat, Source, pSourceFormat);
    });
}

// The flags reach the upstream pin unchanged, so any position it writes back through pCurrent or
// pStop lands directly in the caller's variables.
HRESULT STDMETHODCALLTYPE SeekingPassThru::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                                                        DWORD dwStopFlags)
{
    return ForwardTo<IMediaSeeking>(IID_IMediaSeeking, [&](IMediaSeeking* s) {
        return s->SetPositions(pCurrent, dwCurrentFlags, pStop, dwStopFlags);
    });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop)
{
    return ForwardTo<IMediaSeeking>(IID_IMediaSeeking,
                                    [&](IMediaSeeking* s) { return s->GetPositions(pCurrent, pStop); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest)
{
    return ForwardTo<IMediaSeeking>(IID_IMediaSeeking,
                                    [&](IMediaSeeking* s) { return s->GetAvailable(pEarliest, pLatest); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::SetRate(double dRate)
{
    return ForwardTo<IMediaSeeking>(IID_IMediaSeeking, [&](IMediaSeeking* s) { return s->SetRate(dRate); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::GetRate(double* pdRate)
{
    return ForwardTo<IMediaSeeking>(IID_IMediaSeeking, [&](IMediaSeeking* s) { return s->GetRate(pdRate); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::GetPreroll(LONGLONG* pllPreroll)
{
    return ForwardTo<IMediaSeeking>(IID_IMediaSeeking, [&](IMediaSeeking* s) { return s->GetPreroll(pllPreroll); });
}

// ---- IDispatch --------------------------------------------------------------

HRESULT STDMETHODCALLTYPE SeekingPassThru::GetTypeInfoCount(UINT* pctinfo)
{
    // A count of zero tells an automation client that no type information describes this object.
    if (pctinfo == nullptr) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo)
{
    // The out pointer is cleared before failing, so a caller that releases it on error does not
    // release garbage.
    if (ppTInfo != nullptr) *ppTInfo = nullptr;
    return E_NOTIMPL;
}

// Because GetIDsOfNames and Invoke are not implemented, IMediaPosition can be used only through
// direct calls, not by late-bound automation.
HRESULT STDMETHODCALLTYPE SeekingPassThru::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE SeekingPassThru::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return E_NOTIMPL;
}

// ---- IMediaPosition ---------------------------------------------------------

HRESULT STDMETHODCALLTYPE SeekingPassThru::get_Duration(REFTIME* plength)
{
    // These calls go to the upstream pin's own IMediaPosition, not through its IMediaSeeking, so a
    // peer that answers only IMediaSeeking makes each of them return E_NOTIMPL. REFTIME values,
    // seconds as a double, are passed without conversion.
    return ForwardTo<IMediaPosition>(IID_IMediaPosition, [&](IMediaPosition* p) { return p->get_Duration(plength); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::put_CurrentPosition(REFTIME llTime)
{
    return ForwardTo<IMediaPosition>(IID_IMediaPosition,
                                     [&](IMediaPosition* p) { return p->put_CurrentPosition(llTime); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::get_CurrentPosition(REFTIME* pllTime)
{
    return ForwardTo<IMediaPosition>(IID_IMediaPosition,
                                     [&](IMediaPosition* p) { return p->get_CurrentPosition(pllTime); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::get_StopTime(REFTIME* pllTime)
{
    return ForwardTo<IMediaPosition>(IID_IMediaPosition, [&](IMediaPosition* p) { return p->get_StopTime(pllTime); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::put_StopTime(REFTIME llTime)
{
    return ForwardTo<IMediaPosition>(IID_IMediaPosition, [&](IMediaPosition* p) { return p->put_StopTime(llTime); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::get_PrerollTime(REFTIME* pllTime)
{
    return ForwardTo<IMediaPosition>(IID_IMediaPosition,
                                     [&](IMediaPosition* p) { return p->get_PrerollTime(pllTime); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::put_PrerollTime(REFTIME llTime)
{
    return ForwardTo<IMediaPosition>(IID_IMediaPosition, [&](IMediaPosition* p) { return p->put_PrerollTime(llTime); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::put_Rate(double dRate)
{
    return ForwardTo<IMediaPosition>(IID_IMediaPosition, [&](IMediaPosition* p) { return p->put_Rate(dRate); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::get_Rate(double* pdRate)
{
    return ForwardTo<IMediaPosition>(IID_IMediaPosition, [&](IMediaPosition* p) { return p->get_Rate(pdRate); });
}

// On E_NOTIMPL the LONG is left untouched, so callers must check the HRESULT before they read it.
HRESULT STDMETHODCALLTYPE SeekingPassThru::CanSeekForward(LONG* pCanSeekForward)
{
    return ForwardTo<IMediaPosition>(IID_IMediaPosition,
                                     [&](IMediaPosition* p) { return p->CanSeekForward(pCanSeekForward); });
}

HRESULT STDMETHODCALLTYPE SeekingPassThru::CanSeekBackward(LONG* pCanSeekBackward)
{
    return ForwardTo<IMediaPosition>(IID_IMediaPosition,
                                     [&](IMediaPosition* p) { return p->CanSeekBackward(pCanSeekBackward); });
}
