// The class factory CoGetClassObject hands out for a class the native runtime
// makes itself.
#pragma once

#include "posix/com.h"

// Any thread: the count changes only with interlocked operations.
class BuiltinClassFactory final : public IClassFactory {
public:
    // Hands out a factory for clsid as iid (IUnknown or IClassFactory); REGDB_E_CLASSNOTREG
    // when the runtime does not make that class itself.
    static HRESULT Create(REFCLSID clsid, REFIID iid, void** out);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    // The runtime is never unloaded, so there is nothing to lock.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    explicit BuiltinClassFactory(REFCLSID clsid) : clsid(clsid) {}
    ~BuiltinClassFactory() = default;

    CLSID clsid;
    LONG volatile referenceCount = 0;
};
