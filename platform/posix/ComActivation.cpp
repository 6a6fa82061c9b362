// Native COM initialisation and in-process activation: the built-in runtime
// classes first, then the server registered under HKEY_CLASSES_ROOT\CLSID.
#include "posix/ComActivation.h"

#include "platform/errors.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "posix/activation.h"
#include "posix/BuiltinClassFactory.h"
#include "posix/BuiltinClasses.h"
#include "posix/InprocServers.h"
#include "posix/registry.h"

namespace {

// This thread's COM initialisation: how often, and in which model.
struct ThreadApartment {
    LONG count = 0;
    DWORD model = 0;
};
// Per thread, so each thread's count and model are kept apart and need no lock.
thread_local ThreadApartment apartment;

// Threads initialised in the multithreaded model; while there is one, threads that
// never initialised COM may use it too, as they may on Windows.
std::atomic<LONG> multithreadedThreads{0};

std::mutex blockedMutex;
std::vector<CLSID>& BlockedClasses()
{
    // Allocated and never deleted, so the list is still usable from calls made while static
    // objects are being destroyed.
    static auto* blocked = new std::vector<CLSID>();
    return *blocked;
}

bool IsBlocked(REFCLSID clsid)
{
    std::lock_guard<std::mutex> guard(blockedMutex);
    const std::vector<CLSID>& blocked = BlockedClasses();
    return std::any_of(blocked.begin(), blocked.end(), [&](const CLSID& id) { return IsEqualGUID(id, clsid); });
}

// True when this thread initialised COM itself, or when any thread holds a multithreaded
// initialisation at the moment.
bool MayUseCom() { return apartment.count > 0 || multithreadedThreads.load() > 0; }

// The library registered for clsid: the default value of CLSID\{...}\InprocServer32.
HRESULT RegisteredServer(REFCLSID clsid, std::string& path)
{
    WCHAR wide[39];
    char text[39];
    StringFromGUID2(clsid, wide, 39);
    // The identifier text is ASCII only, so narrowing each unit keeps it; the NUL at index 38 is
    // copied too.
    for (int i = 0; i < 39; ++i) text[i] = static_cast<char>(wide[i]);
    std::string keyName = std::string("CLSID\\") + text + "\\InprocServer32";

    HKEY key = nullptr;
    LONG status = RegOpenKeyExA(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_QUERY_VALUE, &key);
    if (status == ERROR_FILE_NOT_FOUND) return REGDB_E_CLASSNOTREG;
    if (status == ERROR_TIMEOUT) return registryWaitTimedOut;  // another program held the store's lock
    if (status != ERROR_SUCCESS) return REGDB_E_READREGDB;
    DWORD type = 0;
    DWORD size = 0;
    // The first query, without a buffer, gives only the type and the size in bytes, which then
    // sizes path. A value that is not a string leaves path empty, and this ends in
    // REGDB_E_CLASSNOTREG below.
    status = RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size);
    if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        path.assign(size, '\0');
        status = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(path.data()), &size);
        // The second call may report fewer bytes than the first; min keeps path from growing.
        path.resize(std::min<std::size_t>(size, path.size()));
    }
    RegCloseKey(key);
    if (status == ERROR_FILE_NOT_FOUND) return REGDB_E_CLASSNOTREG;
    if (status != ERROR_SUCCESS) return REGDB_E_READREGDB;
    // The stored size includes the terminating NUL, so "lib.so\0" is cut to "lib.so". An empty
    // value counts as not registered.
    path.resize(path.find('\0') == std::string::npos ? path.size() : path.find('\0'));
    return path.empty() ? REGDB_E_CLASSNOTREG : S_OK;
}

// The checks both activation functions start with; S_OK when activation may go on.
HRESULT CheckRequest(REFCLSID clsid, DWORD context, void** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!MayUseCom()) return CO_E_NOTINITIALIZED;
    // Only in-process contexts are served. A blocked class looks unregistered to both activation
    // functions, even a built-in one.
    if ((context & CLSCTX_INPROC) == 0 || IsBlocked(clsid)) return REGDB_E_CLASSNOTREG;
    return S_OK;
}

}  // namespace

void ComActivation::SetClassBlocked(REFCLSID clsid, bool blocked)
{
    std::lock_guard<std::mutex> guard(blockedMutex);
    std::vector<CLSID>& list = BlockedClasses();
    // Removing before appending keeps at most one entry per class, so blocking twice adds no
    // duplicate and one unblock clears it.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const CLSID& id) { return IsEqualGUID(id, clsid); }),
               list.end());
    if (blocked) list.push_back(clsid);
}

extern "C" HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit)
{
    if (pvReserved != nullptr) return E_INVALIDARG;
    // Any flags with the apartment bit mean apartment-threaded; all others mean multithreaded.
    DWORD model = (dwCoInit & COINIT_APARTMENTTHREADED) != 0 ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
    // A repeat call in the same model only counts up and gives S_FALSE. A different model fails
    // without counting, so that call must not be matched by CoUninitialize.
    if (apartment.count > 0) {
        if (apartment.model != model) return RPC_E_CHANGED_MODE;
        ++apartment.count;
        return S_FALSE;
    }
    apartment.count = 1;
    apartment.model = model;
    // Only a thread's first initialisation counts in multithreadedThreads, and only its last
    // CoUninitialize takes it away.
    if (model == COINIT_MULTITHREADED) ++multithreadedThreads;
    return S_OK;
}

extern "C" HRESULT CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

extern "C" void CoUninitialize()
{
    // Calls on a thread that is not initialised are ignored, so the count never goes below 0.
    if (apartment.count == 0) return;
    if (--apartment.count == 0 && apartment.model == COINIT_MULTITHREADED) --multithreadedThreads;
}

extern "C" HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv)
{
    HRESULT hr = CheckRequest(rclsid, dwClsContext, ppv);
    if (FAILED(hr)) return hr;
    try {
        hr = BuiltinClassFactory::Create(rclsid, riid, ppv);
        // Anything but REGDB_E_CLASSNOTREG, success or a real failure, ends the search without
        // looking at the registry.
        if (hr != REGDB_E_CLASSNOTREG) return hr;
        std::string path;
        hr = RegisteredServer(rclsid, path);
        if (FAILED(hr)) return hr;
        InprocServers& servers = InprocServers::Instance();
        // The mutex is recursive, so a call back into activation on the same thread while it is
        // held does not deadlock.
        std::lock_guard<std::recursive_mutex> guard(servers.Mutex());
        return servers.GetClassObject(path, rclsid, riid, ppv);
    } catch (const std::bad_alloc&) {
        // Allocation failures in building the key name or path are reported as E_OUTOFMEMORY
        // instead of escaping a C entry point.
        return E_OUTOFMEMORY;
    }
}

extern "C" HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv)
{
    HRESULT hr = CheckRequest(rclsid, dwClsContext, ppv);
    if (FAILED(hr)) return hr;
    try {
        // Built-in classes are tried first, with the outer object passed through, so their own
        // aggregation rules apply.
        hr = CreateBuiltinObject(rclsid, pUnkOuter, riid, ppv);
        if (hr != REGDB_E_CLASSNOTREG) return hr;
        std::string path;
        hr = RegisteredServer(rclsid, path);
        if (FAILED(hr)) return hr;
        // The factory is used and released under the lock, so that the library cannot be
        // unloaded before the new object counts as alive in it.
        InprocServers& servers = InprocServers::Instance();
        std::lock_guard<std::recursive_mutex> guard(servers.Mutex());
        IClassFactory* factory = nullptr;
        hr = servers.GetClassObject(path, rclsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        if (FAILED(hr)) return hr;
        // A factory that reports success but hands out null is treated as E_UNEXPECTED.
        if (factory == nullptr) return E_UNEXPECTED;
        hr = factory->CreateInstance(pUnkOuter, riid, ppv);
        factory->Release();
        // The result is cleared on failure whatever the factory left in it.
        if (FAILED(hr)) *ppv = nullptr;
        return hr;
    } catch (const std::bad_alloc&) {
        *ppv = nullptr;
        return E_OUTOFMEMORY;
    }
}

// Unlike activation, this takes no COM-initialisation check and runs on any thread.
extern "C" void CoFreeUnusedLibraries() { InprocServers::Instance().FreeUnused(); }
