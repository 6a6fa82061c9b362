// Loading a library at run time, natively: the dynamic loader.
#include "platform/library.h"

#include <dlfcn.h>

void* OpenLibrary(const std::string& path, std::string& error)
{
    // A bare file name would send dlopen searching the library path; mean the file named.
    const std::string named = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = dlopen(named.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) error = path + ": cannot load the library (" + dlerror() + ")";
    return handle;
}

void* FindLibraryEntry(void* library, const char* name) { return dlsym(library, name); }

void CloseLibrary(void* library) { dlclose(library); }
