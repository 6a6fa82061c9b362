// The class factory for a class the native runtime makes itself.
#include "posix/BuiltinClassFactory.h"

#include <new>

#include "posix/BuiltinClasses.h"
#include "posix/sync.h"

// The probe object is released at once and the factory keeps only the identifier, so each
// CreateInstance call makes a fresh object.
HRESULT BuiltinClassFactory::Create(REFCLSID clsid, REFIID iid, void** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Probe the table with an object: a class is built in exactly when this succeeds.
    IUnknown* probe = nullptr;
    HRESULT hr = CreateBuiltinObject(clsid, nullptr, IID_IUnknown, reinterpret_cast<void**>(&probe));
    // Any failure of the probe is returned as the class's create function or the table reported
    // it: REGDB_E_CLASSNOTREG for a class not in the table, or whatever the create function gave.
    if (FAILED(hr)) return hr;
    probe->Release();

    auto* factory = new (std::nothrow) BuiltinClassFactory(clsid);
    if (factory == nullptr) return E_OUTOFMEMORY;
    // The factory is made with a count of 0; holding one reference across QueryInterface means a
    // refused iid brings it back to 0 and deletes it, while success leaves exactly the caller's
    // reference.
    factory->AddRef();
    hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

HRESULT BuiltinClassFactory::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IClassFactory)) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG BuiltinClassFactory::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&referenceCount)); }

ULONG BuiltinClassFactory::Release()
{
    LONG count = InterlockedDecrement(&referenceCount);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

// The outer object and iid go straight to the table, so the aggregation rules are those of the
// class's own create function.
HRESULT BuiltinClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out)
{
    return CreateBuiltinObject(clsid, outer, iid, out);
}

HRESULT BuiltinClassFactory::LockServer(BOOL) { return S_OK; }
