// The library's entry points: the loader's entry and the four exported COM server
// functions, which forward to the module code in the core library.
#include "module/ModuleServer.h"
#include "module/SelfRegistration.h"
#include "platform/exports.h"

PLATFORM_LIBRARY_ENTRY(ModuleEntry)

// Any thread: hands out a new class factory for one of the library's classes.
extern "C" PLATFORM_EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classId, REFIID riid, LPVOID* out)
{
    return ModuleGetClassObject(classId, riid, out);
}

// Any thread: S_OK when the host may unload the library.
extern "C" PLATFORM_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    return ModuleCanUnloadNow();
}

// Registration tool's thread.
extern "C" PLATFORM_EXPORT HRESULT STDAPICALLTYPE DllRegisterServer()
{
    return RegisterLibrary();
}

// Registration tool's thread.
extern "C" PLATFORM_EXPORT HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    return UnregisterLibrary();
}
