// This build's Brivo.dll as the Windows tests load it under Wine.
#include "support/WineLibrary.h"

#if defined(_WIN32)
#include <windows.h>

#include <algorithm>

namespace corvane {

std::string WinePathOf(const char* buildPath)
{
    // Wine's Z: drive is the build machine's root, so "/tmp/b/Brivo.dll" becomes
    // "Z:\tmp\b\Brivo.dll" once the slashes are turned into backslashes.
    std::string path = std::string("Z:") + buildPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

HRESULT CallRegistrationEntry(const std::string& path, const char* name)
{
    HMODULE library = LoadLibraryA(path.c_str());
    // A load failure is reported as the thread's last error converted to an HRESULT.
    if (library == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    typedef HRESULT(STDAPICALLTYPE * Entry)();
    // The cast goes through void* to turn GetProcAddress's answer into the entry's function type.
    auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    const HRESULT hr = entry != nullptr ? entry() : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    // The library is freed on both paths, after the entry point has returned.
    FreeLibrary(library);
    return hr;
}

}  // namespace corvane
#endif
