// The non-delegating IUnknown shared by the module's aggregatable COM objects.
#include "base/ComObjectBase.h"

#include "platform/sync.h"

namespace corvane {

ComObjectBase::ComObjectBase(const WCHAR* /*name*/, IUnknown* outer)
    : owner(outer != nullptr ? outer : &identity), referenceCount(0), identity(*this)
{
}

ComObjectBase::~ComObjectBase() = default;

HRESULT STDMETHODCALLTYPE ComObjectBase::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown)) return GetInterface(&identity, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ComObjectBase::NonDelegatingAddRef()
{
    const LONG count = InterlockedIncrement(&referenceCount);
    return static_cast<ULONG>(count > 1 ? count : 1);
}

ULONG STDMETHODCALLTYPE ComObjectBase::NonDelegatingRelease()
{
    const LONG count = InterlockedDecrement(&referenceCount);
    if (count == 0) {
        // References that the destructor takes and drops must not bring the count
        // to 0 a second time and delete the object twice.
        referenceCount = 1;
        delete this;
        return 0;
    }
    return static_cast<ULONG>(count > 1 ? count : 1);
}

HRESULT GetInterface(IUnknown* pointer, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    *ppv = pointer;
    pointer->AddRef();
    return S_OK;
}

}  // namespace corvane
