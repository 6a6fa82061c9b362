// Enumerates a filter's pins in index order, resynchronising when the pin set changes.
#include "base/PinEnumerator.h"

#include "base/FilterBase.h"
#include "base/PinBase.h"
#include "platform/sync.h"

#include <algorithm>
#include <new>

namespace corvane {

// Takes a snapshot of the filter's pin count and pin version. The enumerator starts at position 0
// with one reference and an empty handed-out list.
PinEnumerator::PinEnumerator(FilterBase* filter)
    : position(0), pinCount(filter->PinCount()), filter(filter), version(filter->PinVersion()), referenceCount(1)
{
    // This counted reference on the filter keeps the filter and its pins alive for the
    // enumerator's whole life, since the pins share the filter's count. The destructor gives it
    // back.
    filter->BaseFilter()->AddRef();
}

// The clone copies the position, the snapshot and the handed-out list. It will therefore not
// return a pin that the source has already given.
PinEnumerator::PinEnumerator(const PinEnumerator& source, CloneTag)
    : position(source.position),
      pinCount(source.pinCount),
      filter(source.filter),
      version(source.version),
      referenceCount(1),
      handedOut(source.handedOut)
{
    filter->BaseFilter()->AddRef();
}

PinEnumerator::~PinEnumerator() { filter->BaseFilter()->Release(); }

HRESULT STDMETHODCALLTYPE PinEnumerator::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, IID_IEnumPins) || IsEqualGUID(riid, IID_IUnknown)) {
        *ppv = static_cast<IEnumPins*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE PinEnumerator::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&referenceCount)); }

ULONG STDMETHODCALLTYPE PinEnumerator::Release()
{
    const LONG count = InterlockedDecrement(&referenceCount);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

// A changed pin version means that pins were added or removed since the snapshot was taken.
bool PinEnumerator::OutOfStep() const { return filter->PinVersion() != version; }

void PinEnumerator::ReadPinSet()
{
    version = filter->PinVersion();
    pinCount = filter->PinCount();
}

bool PinEnumerator::WasHandedOut(PinBase* pin) const
{
    return std::find(handedOut.begin(), handedOut.end(), pin) != handedOut.end();
}

HRESULT STDMETHODCALLTYPE PinEnumerator::Next(ULONG count, IPin** pins, ULONG* fetched)
{
    if (pins == nullptr) return E_POINTER;
    // Without a place to write the fetched count, only one pin may be asked for at a time.
    if (fetched != nullptr) *fetched = 0;
    else if (count > 1) return E_INVALIDARG;

    if (OutOfStep()) {
        // Start over on the new pin set but keep the list, so that pins already
        // given are not given twice.
        ReadPinSet();
        position = 0;
    }
    // Example: with pinCount 3, position 1 and count 5, left is 2 and wanted is 2. If both pins
    // are written, the result is S_FALSE because 2 differs from 5.
    const LONG left = pinCount - position;
    if (left <= 0 || count == 0) return S_FALSE;
    ULONG wanted = count < static_cast<ULONG>(left) ? count : static_cast<ULONG>(left);

    ULONG written = 0;
    while (wanted > 0 && position < pinCount) {
        PinBase* pin = filter->PinAt(position++);
        if (pin == nullptr) {
            // The pin set shrank under us. The caller will not release what this failed
            // call wrote, so take those references back and forget those pins.
            for (ULONG i = 0; i < written; ++i) {
                pins[i]->Release();
                pins[i] = nullptr;
                // Each written pin pushed exactly one entry, in order, so popping once per written
                // pin removes just those pins from the list.
                handedOut.pop_back();
            }
            return VFW_E_ENUM_OUT_OF_SYNC;
        }
        // A pin already given uses up a position but not a wanted slot, so the call can return
        // fewer pins than are left.
        if (WasHandedOut(pin)) continue;
        try {
            handedOut.push_back(pin);
        } catch (const std::bad_alloc&) {
            // If the list cannot grow, stepping back lets the next call try this pin again. The
            // call returns what it has written so far.
            --position;
            break;
        }
        pins[written] = pin->PinInterface();
        pins[written]->AddRef();
        ++written;
        --wanted;
    }
    if (fetched != nullptr) *fetched = written;
    // S_OK only when every requested pin was delivered. A short count, including one caused by
    // skipped pins, gives S_FALSE.
    return written == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE PinEnumerator::Skip(ULONG count)
{
    // Unlike Next, Skip does not resynchronise. The caller must call Reset after the pin set
    // changes.
    if (OutOfStep()) return VFW_E_ENUM_OUT_OF_SYNC;
    const LONG left = pinCount - position;
    // Skipping past the end leaves the position unchanged. For example, with pinCount 2 and
    // position 1, Skip(2) returns S_FALSE.
    if (left < 0 || count > static_cast<ULONG>(left)) return S_FALSE;
    position += static_cast<LONG>(count);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PinEnumerator::Reset()
{
    // Reset rereads the snapshot and clears the list, so every pin can be given out again.
    ReadPinSet();
    position = 0;
    handedOut.clear();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PinEnumerator::Clone(IEnumPins** enumerator)
{
    if (enumerator == nullptr) return E_POINTER;
    *enumerator = nullptr;
    // An enumerator whose snapshot is stale cannot be cloned; the caller must Reset it first.
    if (OutOfStep()) return VFW_E_ENUM_OUT_OF_SYNC;
    try {
        *enumerator = new PinEnumerator(*this, CloneTag{});
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

}  // namespace corvane
