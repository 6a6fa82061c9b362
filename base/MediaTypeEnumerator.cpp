// Enumerates a pin's proposed media types, handing each out as a task-memory record.
#include "base/MediaTypeEnumerator.h"

#include "base/MediaTypeRecord.h"
#include "base/PinBase.h"
#include "platform/sync.h"

#include <limits>
#include <new>

namespace corvane {

// The enumerator starts at the first type and takes the pin's current type version.
MediaTypeEnumerator::MediaTypeEnumerator(PinBase* pin) : MediaTypeEnumerator(pin, 0, pin->TypeVersion()) {}

MediaTypeEnumerator::MediaTypeEnumerator(PinBase* pin, LONG position, LONG version)
    : position(position), pin(pin), version(version), referenceCount(1)
{
    // The enumerator keeps a reference on the pin's interface until its destructor releases it.
    pin->PinInterface()->AddRef();
}

MediaTypeEnumerator::~MediaTypeEnumerator() { pin->PinInterface()->Release(); }

HRESULT STDMETHODCALLTYPE MediaTypeEnumerator::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, IID_IEnumMediaTypes) || IsEqualGUID(riid, IID_IUnknown)) {
        *ppv = static_cast<IEnumMediaTypes*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE MediaTypeEnumerator::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&referenceCount));
}

ULONG STDMETHODCALLTYPE MediaTypeEnumerator::Release()
{
    const LONG count = InterlockedDecrement(&referenceCount);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

// The version differs once the pin's types have changed. Next, Skip and Clone then refuse until
// Reset takes the new version.
bool MediaTypeEnumerator::OutOfStep() const { return pin->TypeVersion() != version; }

HRESULT STDMETHODCALLTYPE MediaTypeEnumerator::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched)
{
    if (types == nullptr) return E_POINTER;
    if (OutOfStep()) return VFW_E_ENUM_OUT_OF_SYNC;
    // Without fetched, only a count of 0 or 1 is allowed.
    if (fetched != nullptr) *fetched = 0;
    else if (count > 1) return E_INVALIDARG;

    ULONG written = 0;
    while (count > 0) {
        MediaTypeRecord proposal;
        const HRESULT hr = pin->TypeAt(position, &proposal);
        // The position moves on even when TypeAt fails. It stops at the LONG maximum so it cannot
        // overflow.
        if (position < std::numeric_limits<LONG>::max()) ++position;
        if (hr != S_OK) break;
        auto* record = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
        types[written] = record;
        // A failed allocation ends the loop, leaving a null in types[written]. The shortfall then
        // gives S_FALSE.
        if (record == nullptr) break;
        // The proposal's format block is handed over, not copied.
        proposal.MoveTo(*record);
        ++written;
        --count;
    }
    if (fetched != nullptr) *fetched = written;
    // Asking for 3 when only 2 types are left gives fetched 2 and S_FALSE.
    return count != 0 ? S_FALSE : S_OK;
}

HRESULT STDMETHODCALLTYPE MediaTypeEnumerator::Skip(ULONG count)
{
    if (count == 0) return S_OK;
    if (OutOfStep()) return VFW_E_ENUM_OUT_OF_SYNC;
    // The room limits the jump so the position never passes the LONG maximum. The last skipped
    // index is then probed: from position 2, skipping 3 moves to 5 and probes index 4, and S_OK
    // means that type exists.
    const ULONG room = static_cast<ULONG>(std::numeric_limits<LONG>::max() - position);
    position += static_cast<LONG>(count < room ? count : room);
    MediaTypeRecord probe;
    return pin->TypeAt(position - 1, &probe) == S_OK ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE MediaTypeEnumerator::Reset()
{
    position = 0;
    version = pin->TypeVersion();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MediaTypeEnumerator::Clone(IEnumMediaTypes** enumerator)
{
    if (enumerator == nullptr) return E_POINTER;
    *enumerator = nullptr;
    if (OutOfStep()) return VFW_E_ENUM_OUT_OF_SYNC;
    *enumerator = new (std::nothrow) MediaTypeEnumerator(pin, position, version);
    return *enumerator != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace corvane
