// The generic pin: connection handshake, type negotiation and pin information.
#include "base/PinBase.h"

#include "base/FilterBase.h"
#include "base/MediaTypeEnumerator.h"

#include <new>

namespace corvane {

namespace {

// A refusal that only says "not this type" does not hide a more telling failure.
bool IsTypeRefusal(HRESULT hr) { return hr == E_FAIL || hr == E_INVALIDARG || hr == VFW_E_TYPE_NOT_ACCEPTED; }

// CheckType answers anything but S_OK to refuse; vague refusals are reported as the type not being accepted.
HRESULT AsTypeRefusal(HRESULT hr)
{
    // CheckType's S_FALSE, or any other success short of S_OK, becomes VFW_E_TYPE_NOT_ACCEPTED, as
    // do E_FAIL and E_INVALIDARG. An error such as E_OUTOFMEMORY passes through unchanged.
    return SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG ? VFW_E_TYPE_NOT_ACCEPTED : hr;
}

}  // namespace

// Until NewSegment arrives, the segment runs from 0 to the largest 64-bit time at rate 1.0. The
// type version starts at 1.
PinBase::PinBase(const WCHAR* objectName, FilterBase* filter, CRITICAL_SECTION* lock, HRESULT* result,
                 const WCHAR* pinName, PIN_DIRECTION direction)
    : ComObjectBase(objectName, nullptr),
      connectedPin(nullptr),
      direction(direction),
      lock(lock),
      filter(filter),
      qualitySink(nullptr),
      typeVersion(1),
      segmentStart(0),
      segmentStop(0x7FFFFFFFFFFFFFFF),
      segmentRate(1.0)
{
    // Without a name, the pin's name stays empty, and QueryId and QueryPinInfo report an empty
    // string.
    if (pinName == nullptr) return;
    try {
        // Copying can throw. result is written only on that failure and is otherwise left as the
        // caller set it.
        name = pinName;
    } catch (const std::bad_alloc&) {
        // A pin that cannot be found by its name is not a working pin.
        if (result != nullptr) *result = E_OUTOFMEMORY;
    }
}

PinBase::~PinBase()
{
    // A filter destroyed while connected still gives back the peer it counted.
    if (connectedPin != nullptr) connectedPin->Release();
}

HRESULT STDMETHODCALLTYPE PinBase::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, IID_IPin)) return GetInterface(static_cast<IPin*>(this), ppv);
    if (IsEqualGUID(riid, IID_IQualityControl)) return GetInterface(static_cast<IQualityControl*>(this), ppv);
    return ComObjectBase::NonDelegatingQueryInterface(riid, ppv);
}

// Reference counts belong to the filter's IBaseFilter, so the pin lives exactly as long as its
// filter, and holding a pin keeps the filter alive.
ULONG STDMETHODCALLTYPE PinBase::NonDelegatingAddRef() { return filter->BaseFilter()->AddRef(); }

ULONG STDMETHODCALLTYPE PinBase::NonDelegatingRelease() { return filter->BaseFilter()->Release(); }

HRESULT STDMETHODCALLTYPE PinBase::QueryInterface(REFIID riid, void** ppv)
{
    return Owner()->QueryInterface(riid, ppv);
}

ULONG STDMETHODCALLTYPE PinBase::AddRef() { return Owner()->AddRef(); }

ULONG STDMETHODCALLTYPE PinBase::Release() { return Owner()->Release(); }

LONG PinBase::TypeVersion() { return typeVersion; }

HRESULT PinBase::Activate() { return S_OK; }

HRESULT PinBase::RunFrom(REFERENCE_TIME /*start*/) { return S_OK; }

HRESULT PinBase::SetType(const AM_MEDIA_TYPE* type)
{
    // A null type keeps whatever type the pin already had.
    if (type != nullptr) connectionType.Assign(*type);
    return S_OK;
}

HRESULT PinBase::CheckPeer(IPin* pin)
{
    // other starts as the opposite direction, so if QueryDirection fails the check passes. Only a
    // pin of the same direction is refused.
    PIN_DIRECTION other = direction == PINDIR_INPUT ? PINDIR_OUTPUT : PINDIR_INPUT;
    pin->QueryDirection(&other);
    return other == direction ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT PinBase::TypeAt(int /*position*/, MediaTypeRecord* /*type*/) { return E_UNEXPECTED; }

void PinBase::ForgetConnectedPin()
{
    if (connectedPin == nullptr) return;
    connectedPin->Release();
    connectedPin = nullptr;
}

HRESULT STDMETHODCALLTYPE PinBase::Connect(IPin* receivingPin, const AM_MEDIA_TYPE* type)
{
    if (receivingPin == nullptr) return E_POINTER;
    // The pin lock is held through the whole negotiation, so every hook called from it runs under
    // this lock.
    CritSecLock hold(lock);
    if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
    if (!filter->IsStopped()) return VFW_E_NOT_STOPPED;
    const HRESULT hr = NegotiateType(receivingPin, type);
    if (FAILED(hr)) {
        // BreakPeer undoes whatever state the last attempt left behind in the derived pin.
        BreakPeer();
        return hr;
    }
    return S_OK;
}

HRESULT PinBase::NegotiateType(IPin* receivingPin, const AM_MEDIA_TYPE* type)
{
    // A complete type is tried once, directly. A null or partial type leads to trying the
    // proposals from both pins.
    if (type != nullptr && !MediaTypeRecord::IsPartial(*type)) return TryConnection(receivingPin, type);

    // The receiving pin's proposals first, then this pin's own.
    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    IPin* sources[] = {receivingPin, this};
    for (IPin* source : sources) {
        IEnumMediaTypes* types = nullptr;
        // A pin that cannot enumerate is skipped rather than ending the negotiation.
        if (FAILED(source->EnumMediaTypes(&types)) || types == nullptr) continue;
        const HRESULT hr = TryTypeList(receivingPin, type, types);
        types->Release();
        if (SUCCEEDED(hr)) return S_OK;
        // A failure that is not a plain type refusal replaces the running result, so a later
        // list's such result takes the place of an earlier one.
        if (!IsTypeRefusal(hr)) failure = hr;
    }
    return failure;
}

HRESULT PinBase::TryTypeList(IPin* receivingPin, const AM_MEDIA_TYPE* partialType, IEnumMediaTypes* types)
{
    // Reset makes the walk start at the first proposal, however the enumerator was used before.
    HRESULT hr = types->Reset();
    if (FAILED(hr)) return hr;
    HRESULT recorded = S_OK;
    for (;;) {
        AM_MEDIA_TYPE* candidate = nullptr;
        ULONG fetched = 0;
        // Anything but S_OK ends the list, including S_FALSE at the end. A candidate handed out
        // alongside that answer is still freed.
        if (types->Next(1, &candidate, &fetched) != S_OK || candidate == nullptr) {
            DeleteTaskMediaType(candidate);
            // The first failure that was not a plain refusal is reported. Otherwise the result is
            // VFW_E_NO_ACCEPTABLE_TYPES.
            return FAILED(recorded) ? recorded : VFW_E_NO_ACCEPTABLE_TYPES;
        }
        const bool fits = partialType == nullptr || MediaTypeRecord::MatchesPartial(*candidate, *partialType);
        if (fits) {
            hr = TryConnection(receivingPin, candidate);
            if (FAILED(hr) && SUCCEEDED(recorded) && !IsTypeRefusal(hr)) recorded = hr;
        }
        // Each candidate is freed whether or not it was tried. SetType has already taken its own
        // copy through Assign.
        DeleteTaskMediaType(candidate);
        // Any success of TryConnection means the connection is made.
        if (fits && SUCCEEDED(hr)) return S_OK;
    }
}

HRESULT PinBase::TakePeer(IPin* peer, const AM_MEDIA_TYPE* type)
{
    // The direction is checked before the type. Either refusal calls BreakPeer to drop what a
    // derived CheckPeer kept, such as the output pin's peer input.
    HRESULT hr = CheckPeer(peer);
    if (FAILED(hr)) {
        BreakPeer();
        return hr;
    }
    hr = CheckType(type);
    if (hr != S_OK) {
        BreakPeer();
        return AsTypeRefusal(hr);
    }
    // The peer is counted here. Every later failure path gives the reference back through
    // ForgetConnectedPin.
    connectedPin = peer;
    connectedPin->AddRef();
    SetType(type);
    return S_OK;
}

HRESULT PinBase::TryConnection(IPin* receivingPin, const AM_MEDIA_TYPE* type)
{
    HRESULT hr = TakePeer(receivingPin, type);
    if (FAILED(hr)) return hr;
    // The receiving pin runs its own checks against this pin and this type.
    hr = receivingPin->ReceiveConnection(this, type);
    if (FAILED(hr)) {
        BreakPeer();
        ForgetConnectedPin();
        return hr;
    }
    hr = CompletePeer(receivingPin);
    if (FAILED(hr)) {
        // The receiving pin has already accepted the connection, so it is told to disconnect
        // before this side undoes its own state.
        receivingPin->Disconnect();
        BreakPeer();
        ForgetConnectedPin();
        return hr;
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE PinBase::ReceiveConnection(IPin* connectingPin, const AM_MEDIA_TYPE* type)
{
    // Unlike Connect, this side requires a type and will not negotiate one.
    if (connectingPin == nullptr || type == nullptr) return E_POINTER;
    CritSecLock hold(lock);
    if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
    if (!filter->IsStopped()) return VFW_E_NOT_STOPPED;
    HRESULT hr = TakePeer(connectingPin, type);
    if (FAILED(hr)) return hr;
    // The receiving side completes as soon as it has taken the peer. Its failure is returned to
    // the connecting pin, which then undoes its side.
    hr = CompletePeer(connectingPin);
    if (FAILED(hr)) {
        ForgetConnectedPin();
        BreakPeer();
        return hr;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PinBase::Disconnect()
{
    CritSecLock hold(lock);
    if (!filter->IsStopped()) return VFW_E_NOT_STOPPED;
    // The stopped check comes first, so a running filter answers VFW_E_NOT_STOPPED even when the
    // pin is unconnected.
    if (!IsConnected()) return S_FALSE;
    const HRESULT hr = BreakPeer();
    // If BreakPeer fails, for example when an output pin's allocator will not decommit, the pin
    // stays connected.
    if (FAILED(hr)) return hr;
    ForgetConnectedPin();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PinBase::ConnectedTo(IPin** pin)
{
    if (pin == nullptr) return E_POINTER;
    // The pointer is read once, so the value stored, tested and counted is the same pin.
    IPin* peer = connectedPin;
    *pin = peer;
    // When unconnected, the caller receives null.
    if (peer == nullptr) return VFW_E_NOT_CONNECTED;
    peer->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PinBase::ConnectionMediaType(AM_MEDIA_TYPE* type)
{
    if (type == nullptr) return E_POINTER;
    CritSecLock hold(lock);
    if (!IsConnected()) {
        // Neither InitEmpty nor CopyFrom frees anything, so the caller's record must hold nothing
        // of its own. On success the caller owns a new format block and pUnk reference.
        MediaTypeRecord::InitEmpty(*type);
        return VFW_E_NOT_CONNECTED;
    }
    MediaTypeRecord::CopyFrom(*type, connectionType);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PinBase::QueryPinInfo(PIN_INFO* info)
{
    if (info == nullptr) return E_POINTER;
    info->pFilter = filter->BaseFilter();
    // The caller receives a counted filter pointer and must release it.
    info->pFilter->AddRef();
    info->dir = direction;
    // The name is cut to 127 code units plus a terminator. For example, a 200-unit name reports
    // its first 127 units.
    const std::size_t length = name.size() < 127 ? name.size() : 127;
    for (std::size_t i = 0; i < length; ++i) info->achName[i] = name[i];
    info->achName[length] = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PinBase::QueryDirection(PIN_DIRECTION* pinDirection)
{
    if (pinDirection == nullptr) return E_POINTER;
    *pinDirection = direction;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PinBase::QueryId(LPWSTR* id)
{
    if (id == nullptr) return E_POINTER;
    // The copy is task memory that the caller frees with CoTaskMemFree. On failure *id is null.
    auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc((name.size() + 1) * sizeof(WCHAR)));
    *id = copy;
    if (copy == nullptr) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < name.size(); ++i) copy[i] = name[i];
    copy[name.size()] = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PinBase::QueryAccept(const AM_MEDIA_TYPE* type)
{
    if (type == nullptr) return E_POINTER;
    const HRESULT hr = CheckType(type);
    // Errors become S_FALSE, while S_OK and S_FALSE from CheckType pass through as they are.
    return FAILED(hr) ? S_FALSE : hr;
}

HRESULT STDMETHODCALLTYPE PinBase::EnumMediaTypes(IEnumMediaTypes** enumerator)
{
    if (enumerator == nullptr) return E_POINTER;
    *enumerator = new (std::nothrow) MediaTypeEnumerator(this);
    return *enumerator != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE PinBase::QueryInternalConnections(IPin** /*pins*/, ULONG* /*count*/) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE PinBase::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    // These values are stored without taking the pin lock.
    segmentStart = start;
    segmentStop = stop;
    segmentRate = rate;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PinBase::SetSink(IQualityControl* sink)
{
    CritSecLock hold(lock);
    // The sink pointer is replaced under the pin lock.
    qualitySink = sink;
    return S_OK;
}

}  // namespace corvane
