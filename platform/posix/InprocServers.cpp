// The in-process servers loaded by COM activation.
#include "posix/InprocServers.h"

#include <cstdlib>

#include <dlfcn.h>

#include "posix/activation.h"
#include "posix/winerror.h"

InprocServers& InprocServers::Instance()
{
    // Never destroyed: libraries may still be in use while the process exits.
    static auto* servers = new InprocServers();
    return *servers;
}

HRESULT InprocServers::GetClassObject(const std::string& path, REFCLSID clsid, REFIID iid, void** out)
{
    *out = nullptr;
    // realpath fails when the file does not exist, and it maps every spelling and symbolic link of
    // a file to one canonical path, so one file is loaded only once.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    std::string canonical(resolved);
    std::free(resolved);

    const Library* library = nullptr;
    for (const Library& loaded : libraries)
        if (loaded.path == canonical) library = &loaded;
    if (library == nullptr) {
        // RTLD_NOW resolves every symbol during the load, so a broken library fails here rather
        // than on a later call; RTLD_LOCAL keeps its symbols out of the global namespace.
        void* handle = ::dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
        auto getClassObject = reinterpret_cast<GetClassObjectFunction>(::dlsym(handle, "DllGetClassObject"));
        // The handle is closed before returning so that a library without the entry point is not
        // held.
        if (getClassObject == nullptr) {
            ::dlclose(handle);
            return CO_E_ERRORINDLL;
        }
        // DllCanUnloadNow is optional; a null entry makes FreeUnused keep the library.
        auto canUnloadNow = reinterpret_cast<CanUnloadNowFunction>(::dlsym(handle, "DllCanUnloadNow"));
        libraries.push_back({canonical, handle, getClassObject, canUnloadNow});
        library = &libraries.back();
    }
    return library->getClassObject(clsid, iid, out);
}

void InprocServers::FreeUnused()
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    for (auto it = libraries.begin(); it != libraries.end();) {
        if (it->canUnloadNow != nullptr && it->canUnloadNow() == S_OK) {
            ::dlclose(it->handle);
            // erase returns the following element, so no library is skipped after a removal.
            it = libraries.erase(it);
        } else {
            ++it;
        }
    }
}
