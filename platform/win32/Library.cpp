// Loading a library at run time on Windows: the system's loader.
#include "platform/library.h"

#include <windows.h>

void* OpenLibrary(const std::string& path, std::string& error)
{
    // The loader wants backslashes in a path.
    std::string windowsPath = path;
    for (char& c : windowsPath)
        if (c == '/') c = '\\';
    HMODULE module = LoadLibraryA(windowsPath.c_str());
    if (module == nullptr) error = path + ": cannot load the library (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(module);
}

void* FindLibraryEntry(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
