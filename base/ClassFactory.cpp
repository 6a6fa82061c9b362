// The class factory: creation of the filter and the property page for the host.
#include "base/ClassFactory.h"

#include "base/ComObjectBase.h"

namespace corvane {

namespace {

LONG serverLocks = 0;

}  // namespace

LONG ServerLockCount() { return serverLocks; }

ClassFactory::ClassFactory(const FactoryTemplate& row) : row(row) {}

ClassFactory::~ClassFactory() = default;

HRESULT STDMETHODCALLTYPE ClassFactory::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!SameGuid(riid, IID_IUnknown) && !SameGuid(riid, IID_IClassFactory)) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE ClassFactory::AddRef() { return ++referenceCount; }

ULONG STDMETHODCALLTYPE ClassFactory::Release()
{
    if (--referenceCount != 0) return referenceCount;
    delete this;
    return 0;
}

HRESULT STDMETHODCALLTYPE ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    if (outer != nullptr && !SameGuid(riid, IID_IUnknown)) return E_NOINTERFACE;

    HRESULT result = S_OK;
    IUnknown* created = row.create(outer, &result);
    if (created == nullptr) return FAILED(result) ? result : E_OUTOFMEMORY;

    // The creation functions hand out the object's own identity, whose methods are
    // the non-delegating ones; it is also how the object is destroyed.
    if (FAILED(result)) {
        created->AddRef();
        created->Release();
        return result;
    }
    created->AddRef();
    const HRESULT query = created->QueryInterface(riid, ppv);
    created->Release();
    return query;
}

HRESULT STDMETHODCALLTYPE ClassFactory::LockServer(BOOL lock)
{
    if (lock) ++serverLocks;
    else --serverLocks;
    return S_OK;
}

}  // namespace corvane
