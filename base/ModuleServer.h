// The in-process server's module-wide behaviour: the load/unload entry, the
// module handle, handing out class factories and deciding whether to unload.
// The exported Dll* functions forward here.
#pragma once

#include "base/FactoryTemplate.h"
#include "platform/module.h"

namespace corvane {

// The module's own part of the library entry point: at process attach it keeps the
// module handle and calls each class-table row's load routine; at process detach
// their unload routines. Other reasons do nothing. Loader thread.
void ModuleEntry(const ClassTable& classes, HINSTANCE instance, DWORD reason);

// The handle kept at load; registration reads the library's path through it.
HINSTANCE ModuleInstance();

// A new class factory for classId, handed out as IClassFactory for both IUnknown and
// IClassFactory: E_NOINTERFACE for any other interface (out untouched),
// CLASS_E_CLASSNOTAVAILABLE for a class the table does not have, E_OUTOFMEMORY
// (out null). Any thread.
HRESULT ModuleGetClassObject(const ClassTable& classes, REFCLSID classId, REFIID riid, void** out);

// S_OK when no module object is alive and no server lock is held, else S_FALSE. Any thread.
HRESULT ModuleCanUnloadNow();

}  // namespace corvane
