// An IEnumMediaTypes over a fixed list of types.
#include "support/FakeMediaTypeList.h"

namespace corvane {

FakeMediaTypeList::FakeMediaTypeList(std::vector<MediaTypeRecord> types) : types(std::move(types)) {}

HRESULT STDMETHODCALLTYPE FakeMediaTypeList::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // IUnknown and IEnumMediaTypes give the same pointer, with one reference each.
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IEnumMediaTypes)) return E_NOINTERFACE;
    *ppv = static_cast<IEnumMediaTypes*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE FakeMediaTypeList::AddRef() { return static_cast<ULONG>(++references); }

// Unlike the stack-lived fakes, this list lives on the heap and deletes itself when its count
// reaches zero.
ULONG STDMETHODCALLTYPE FakeMediaTypeList::Release()
{
    const LONG count = --references;
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

// Each remaining type is copied into a CoTaskMemAlloc'd AM_MEDIA_TYPE that the caller owns. With 3
// types at position 2, asking for 2 writes 1, sets *pcFetched to 1 and returns S_FALSE. Asking for
// 0 returns S_OK.
HRESULT STDMETHODCALLTYPE FakeMediaTypeList::Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched)
{
    if (ppMediaTypes == nullptr) return E_POINTER;
    ULONG written = 0;
    while (written < cMediaTypes && position < types.size()) {
        auto* record = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
        MediaTypeRecord::CopyFrom(*record, types[position++]);
        ppMediaTypes[written++] = record;
    }
    if (pcFetched != nullptr) *pcFetched = written;
    return written == cMediaTypes ? S_OK : S_FALSE;
}

// The position advances even past the end, and S_FALSE is returned once it is beyond the list.
// After that, Next writes nothing until Reset is called.
HRESULT STDMETHODCALLTYPE FakeMediaTypeList::Skip(ULONG cMediaTypes)
{
    position += cMediaTypes;
    return position <= types.size() ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE FakeMediaTypeList::Reset()
{
    position = 0;
    return S_OK;
}

// The clone gets its own copy of the types and the current position, so it goes on from the same
// place independently of this list.
HRESULT STDMETHODCALLTYPE FakeMediaTypeList::Clone(IEnumMediaTypes** ppEnum)
{
    if (ppEnum == nullptr) return E_POINTER;
    auto* copy = new FakeMediaTypeList(types);
    copy->position = position;
    *ppEnum = copy;
    return S_OK;
}

}  // namespace corvane
