// The library's entry points: the loader's entry and the four exported COM server
// functions, which forward to the module code in the core library.
#include "module/ModuleServer.h"
#include "module/SelfRegistration.h"

#ifdef _WIN32

// The loader's entry: the C runtime is ready before this runs at attach and is torn
// down after it at detach, so ModuleEntry sits between them as the module requires.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    ModuleEntry(instance, reason);
    return TRUE;
}

#define BRIVO_EXPORT

#else

namespace {

// Native stand-in for the loader's entry: run after the library's static
// initialisation on load and before its static termination on unload.
__attribute__((constructor)) void LibraryLoaded()
{
    ModuleEntry(ModuleFromAddress(reinterpret_cast<const void*>(&LibraryLoaded)), DLL_PROCESS_ATTACH);
}

__attribute__((destructor)) void LibraryUnloading()
{
    ModuleEntry(ModuleFromAddress(reinterpret_cast<const void*>(&LibraryUnloading)), DLL_PROCESS_DETACH);
}

} // namespace

#define BRIVO_EXPORT __attribute__((visibility("default")))

#endif

// Any thread: hands out a new class factory for one of the library's classes.
extern "C" BRIVO_EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classId, REFIID riid, LPVOID* out)
{
    return ModuleGetClassObject(classId, riid, out);
}

// Any thread: S_OK when the host may unload the library.
extern "C" BRIVO_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    return ModuleCanUnloadNow();
}

// Registration tool's thread.
extern "C" BRIVO_EXPORT HRESULT STDAPICALLTYPE DllRegisterServer()
{
    return RegisterLibrary();
}

// Registration tool's thread.
extern "C" BRIVO_EXPORT HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    return UnregisterLibrary();
}
