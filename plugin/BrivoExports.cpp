// The library's entry points: the loader's entry and the four exported COM server
// functions, which hand the library's class table to the generic module code.
#include "base/ModuleServer.h"
#include "base/SelfRegistration.h"
#include "platform/exports.h"
#include "plugin/ClassTable.h"

namespace {

// Loader thread.
void BrivoModuleEntry(HINSTANCE instance, DWORD reason)
{
    corvane::ModuleEntry(corvane::BrivoClasses(), instance, reason);
}

}  // namespace

PLATFORM_LIBRARY_ENTRY(BrivoModuleEntry)

// Any thread: hands out a new class factory for one of the library's classes.
extern "C" PLATFORM_EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classId, REFIID riid, LPVOID* out)
{
    return corvane::ModuleGetClassObject(corvane::BrivoClasses(), classId, riid, out);
}

// Any thread: S_OK when the host may unload the library.
extern "C" PLATFORM_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow() { return corvane::ModuleCanUnloadNow(); }

// Registration tool's thread.
extern "C" PLATFORM_EXPORT HRESULT STDAPICALLTYPE DllRegisterServer()
{
    return corvane::RegisterLibrary(corvane::BrivoClasses());
}

// Registration tool's thread.
extern "C" PLATFORM_EXPORT HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    return corvane::UnregisterLibrary(corvane::BrivoClasses());
}
