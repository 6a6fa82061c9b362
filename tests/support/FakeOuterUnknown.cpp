// An aggregating outer object for tests.
#include "support/FakeOuterUnknown.h"

namespace corvane {

// Answers IUnknown with itself and counts it; with no inner object it refuses everything else,
// otherwise it returns the inner object's answer as it stands.
HRESULT STDMETHODCALLTYPE FakeOuterUnknown::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown)) {
        *ppv = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    if (inner == nullptr) {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    return inner->QueryInterface(riid, ppv);
}

// Only counts and never deletes; starting at 1, a count back at 1 means every reference handed out
// was released.
ULONG STDMETHODCALLTYPE FakeOuterUnknown::AddRef() { return ++references; }

ULONG STDMETHODCALLTYPE FakeOuterUnknown::Release() { return --references; }

}  // namespace corvane
