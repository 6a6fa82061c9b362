// The in-process servers loaded by COM activation: one dlopen per library file,
// kept until CoFreeUnusedLibraries finds that the library can be unloaded.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "posix/com.h"

class InprocServers {
public:
    static InprocServers& Instance();

    // Held by activation across loading a library and creating through it, so that no
    // other thread unloads the library in between. Recursive: creating an object may
    // create others.
    std::recursive_mutex& Mutex() { return mutex; }

    // Loads the library at path (once per file) and asks its DllGetClassObject for the
    // class's iid. HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) when it does not load,
    // CO_E_ERRORINDLL when it has no DllGetClassObject. Call with Mutex() held.
    HRESULT GetClassObject(const std::string& path, REFCLSID clsid, REFIID iid, void** out);

    // Unloads each library whose DllCanUnloadNow answers S_OK; a library without that
    // export stays. Any thread.
    void FreeUnused();

private:
    typedef HRESULT (*GetClassObjectFunction)(REFCLSID, REFIID, void**);
    typedef HRESULT (*CanUnloadNowFunction)();

    struct Library {
        std::string path;  // the file's canonical path
        void* handle;
        GetClassObjectFunction getClassObject;
        CanUnloadNowFunction canUnloadNow;
    };

    std::recursive_mutex mutex;
    std::vector<Library> libraries;
};
