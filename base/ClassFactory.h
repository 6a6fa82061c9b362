// The class factory that DllGetClassObject hands out for one row of the class table.
#pragma once

#include "base/CountedObject.h"
#include "base/FactoryTemplate.h"

namespace corvane {

// One factory object per DllGetClassObject call, serving one class-table row.
// Counted among the module's live objects. Its reference count is a plain integer:
// a factory is used by the thread that asked for it.
class ClassFactory final : public CountedObject, public IClassFactory {
public:
    explicit ClassFactory(const FactoryTemplate& row);
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // Creates an object of the row's class and hands out the requested interface.
    // An aggregated object can only be handed out as its non-delegating IUnknown.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    // Keeps the library loaded (TRUE) or gives that up (FALSE). S_OK.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

    virtual ~ClassFactory();

private:
    const FactoryTemplate& row;
    ULONG referenceCount = 0;
};

// The net number of LockServer(TRUE) calls; a negative count counts as no lock.
LONG ServerLockCount();

}  // namespace corvane
