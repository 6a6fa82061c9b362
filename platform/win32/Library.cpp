// Loading a library at run time on Windows: the system's loader, given the library's full path.
#include "platform/library.h"

#include "Utf16Text.h"

#include <windows.h>

void* OpenLibrary(const std::string& path, std::string& error)
{
    // The full path makes the loader take the file named rather than search for a bare
    // name, and turns forward slashes into the backslashes the loader wants.
    const std::wstring wide = WideText(path);
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(wide.c_str(), DWORD(full.size()), &full[0], nullptr);
    if (length >= full.size()) {
        full.assign(length, L'\0');
        length = GetFullPathNameW(wide.c_str(), DWORD(full.size()), &full[0], nullptr);
    }
    full.resize(length < full.size() ? length : 0);
    HMODULE module = full.empty() ? nullptr : LoadLibraryW(full.c_str());
    if (module == nullptr) error = path + ": cannot load the library (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(module);
}

void* FindLibraryEntry(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
