// Native module handles and file names, and the thread's last error.
#include "posix/module.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace {

thread_local DWORD lastError = 0;

std::string ProgramPath()
{
    char buffer[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

struct ModuleSearch {
    const void* base = nullptr;
    bool found = false;
    std::string name;
};

// Visits each loaded object until one starts at the base searched for. An object's
// base is the page where its lowest segment is mapped, which dladdr reports as dli_fbase.
int MatchModule(struct dl_phdr_info* info, std::size_t, void* data)
{
    auto* search = static_cast<ModuleSearch*>(data);
    ElfW(Addr) lowest = ~static_cast<ElfW(Addr)>(0);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
            lowest = info->dlpi_phdr[i].p_vaddr;
    const auto page = static_cast<ElfW(Addr)>(::sysconf(_SC_PAGESIZE));
    const ElfW(Addr) base = (info->dlpi_addr + lowest) & ~(page - 1);
    if (reinterpret_cast<const void*>(base) == search->base) {
        search->found = true;
        search->name = info->dlpi_name != nullptr ? info->dlpi_name : "";
        return 1;
    }
    return 0;
}

// The absolute path of the object loaded at base, or empty when nothing is loaded there.
std::string ModulePath(HMODULE module)
{
    if (module == nullptr) return ProgramPath();
    ModuleSearch search;
    search.base = module;
    ::dl_iterate_phdr(MatchModule, &search);
    if (!search.found) return std::string();
    // The program is listed first, without a name.
    if (search.name.empty()) return ProgramPath();
    // The loader keeps the name it was given, which may be relative.
    char* full = ::realpath(search.name.c_str(), nullptr);
    if (full == nullptr) return std::string();
    std::string path(full);
    std::free(full);
    return path;
}

}  // namespace

extern "C" DWORD GetLastError() { return lastError; }

extern "C" void SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

extern "C" DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
    std::string path;
    try {
        path = ModulePath(hModule);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (lpFilename == nullptr || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() + 1 > nSize) {
        std::memcpy(lpFilename, path.data(), nSize - 1);
        lpFilename[nSize - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::memcpy(lpFilename, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

extern "C" BOOL DisableThreadLibraryCalls(HMODULE) { return TRUE; }

HMODULE ModuleFromAddress(const void* address)
{
    Dl_info info;
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fbase == nullptr) return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}
