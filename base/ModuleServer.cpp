// Module entry, class-factory hand-out and the unload decision.
#include "base/ModuleServer.h"

#include "base/ClassFactory.h"
#include "base/FactoryTemplate.h"

#include <new>

namespace corvane {

namespace {

// Written once at process attach and only read afterwards.
HINSTANCE moduleInstance = nullptr;

}  // namespace

void ModuleEntry(const ClassTable& classes, HINSTANCE instance, DWORD reason)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // The module asks for no per-thread attach or detach calls, so only the two process
        // reasons below arrive.
        DisableThreadLibraryCalls(instance);
        moduleInstance = instance;
        for (const FactoryTemplate& row : classes)
            if (row.loadUnload != nullptr) row.loadUnload(TRUE, row.classId);
    } else if (reason == DLL_PROCESS_DETACH) {
        for (const FactoryTemplate& row : classes)
            if (row.loadUnload != nullptr) row.loadUnload(FALSE, row.classId);
    }
}

HINSTANCE ModuleInstance() { return moduleInstance; }

HRESULT ModuleGetClassObject(const ClassTable& classes, REFCLSID classId, REFIID riid, void** out)
{
    // The interface is checked before the out-pointer, so an unknown interface with a null out
    // gives E_NOINTERFACE.
    if (!SameGuid(riid, IID_IUnknown) && !SameGuid(riid, IID_IClassFactory)) return E_NOINTERFACE;
    if (out == nullptr) return E_POINTER;
    const FactoryTemplate* row = classes.Find(classId);
    if (row == nullptr) return CLASS_E_CLASSNOTAVAILABLE;

    // *out is written before the null test, so on E_OUTOFMEMORY the caller receives null.
    auto* factory = new (std::nothrow) ClassFactory(*row);
    *out = static_cast<IClassFactory*>(factory);
    if (factory == nullptr) return E_OUTOFMEMORY;
    factory->AddRef();
    return S_OK;
}

// Either an outstanding server lock or a live object keeps the module loaded.
HRESULT ModuleCanUnloadNow() { return ServerLockCount() > 0 || LiveObjectCount() != 0 ? S_FALSE : S_OK; }

}  // namespace corvane
