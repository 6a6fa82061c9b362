// Self-registration of the library's classes, driven by the class table.
#include "base/SelfRegistration.h"

#include "base/RuntimeObjects.h"
#include "base/FactoryTemplate.h"
#include "base/ModuleServer.h"
#include "platform/dshow.h"
#include "platform/module.h"

#include <cstring>

namespace corvane {

namespace {

constexpr char hostKeyPrefix[] = "CakewalkPlugIns\\";

// Packs a Win32 code into a failure HRESULT of the Win32 facility, keeping its low 16 bits. For
// example, code 2 becomes 0x80070002, which is FileNotFoundResult.
HRESULT FromWin32(LONG code) { return static_cast<HRESULT>(0x80070000u | (static_cast<DWORD>(code) & 0xFFFFu)); }

// The library's file path in ANSI and in wide characters. A path that does not fit
// is a failure: a cut path would register a library that does not exist.
struct LibraryPath {
    char ansi[MAX_PATH + 1] = {};
    WCHAR wide[MAX_PATH + 1] = {};
};

HRESULT ReadLibraryPath(LibraryPath& path)
{
    // GetModuleFileNameA returns the full buffer size when it cuts the path, so a length of
    // MAX_PATH or more is treated as too long.
    const DWORD length = GetModuleFileNameA(ModuleInstance(), path.ansi, MAX_PATH);
    if (length == 0) return FromWin32(static_cast<LONG>(GetLastError()));
    if (length >= MAX_PATH) return FromWin32(ERROR_INSUFFICIENT_BUFFER);
    // A length of -1 converts the terminating NUL too, so the wide path ends properly.
    if (MultiByteToWideChar(CP_ACP, 0, path.ansi, -1, path.wide, MAX_PATH + 1) == 0)
        return FromWin32(static_cast<LONG>(GetLastError()));
    return S_OK;
}

// "{XXXXXXXX-...}" of a class identifier, in ANSI.
bool ClassIdText(const CLSID& classId, char (&text)[64])
{
    WCHAR wide[64];
    // StringFromGUID2 writes 39 characters including the braces and the NUL, so 64 is ample for
    // both forms.
    if (StringFromGUID2(classId, wide, 64) == 0) return false;
    return WideCharToMultiByte(CP_ACP, 0, wide, -1, text, 64, nullptr, nullptr) != 0;
}

HRESULT WriteClassKeys(const FactoryTemplate& row, const char* path)
{
    char classId[64];
    char name[MAX_PATH];
    if (!ClassIdText(*row.classId, classId)) return E_FAIL;
    if (WideCharToMultiByte(CP_ACP, 0, row.name, -1, name, MAX_PATH, nullptr, nullptr) == 0) return E_FAIL;

    char keyName[MAX_PATH];
    wsprintfA(keyName, "CLSID\\%s", classId);
    HKEY classKey = nullptr;
    LONG code = RegCreateKeyA(HKEY_CLASSES_ROOT, keyName, &classKey);
    if (code != ERROR_SUCCESS) return FromWin32(code);
    // The first call writes the friendly name as the class key's default value. The second creates
    // the InprocServer32 subkey with the library path as its default value.
    code = RegSetValueA(classKey, nullptr, REG_SZ, name, static_cast<DWORD>(std::strlen(name)));
    if (code == ERROR_SUCCESS)
        code = RegSetValueA(classKey, "InprocServer32", REG_SZ, path, static_cast<DWORD>(std::strlen(path)));
    HKEY serverKey = nullptr;
    // The server subkey is opened again because RegSetValueA can only write default values, not
    // the named ThreadingModel value.
    if (code == ERROR_SUCCESS) code = RegOpenKeyExA(classKey, "InprocServer32", 0, KEY_ALL_ACCESS, &serverKey);
    // The class key is closed on every path from here on. The server key is open only when code is
    // ERROR_SUCCESS.
    RegCloseKey(classKey);
    if (code != ERROR_SUCCESS) return FromWin32(code);
    static const char threading[] = "Both";
    code = RegSetValueExA(serverKey, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(threading),
                          sizeof(threading));
    RegCloseKey(serverKey);
    return code == ERROR_SUCCESS ? S_OK : FromWin32(code);
}

HRESULT RegisterWithMapper2(IFilterMapper2* mapper, const FilterRegistration& record, BOOL registering)
{
    // Removal comes first, so a re-registration replaces the old entry. When only removing, its
    // result goes back unchanged.
    HRESULT hr = mapper->UnregisterFilter(nullptr, nullptr, *record.classId);
    if (!registering) return hr;
    REGFILTER2 filter = {};
    // Version 1 selects the REGFILTER2 layout whose rgPins is a REGFILTERPINS array, the same type
    // as record.pins.
    filter.dwVersion = 1;
    filter.dwMerit = record.merit;
    filter.cPins = record.pinCount;
    filter.rgPins = record.pins;
    // No category is given, so the mapper uses its default category.
    return mapper->RegisterFilter(*record.classId, record.name, nullptr, nullptr, nullptr, &filter);
}

// Registers (or removes) every filter row with whichever mapper can be created.
HRESULT RegisterFilters(const ClassTable& classes, BOOL registering, CreateInstanceFunction create)
{
    IFilterMapper2* mapper2 = nullptr;
    IFilterMapper* mapper = nullptr;
    // IFilterMapper2 is preferred. The older mapper is created only when it cannot be.
    HRESULT hr = create(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                        reinterpret_cast<void**>(&mapper2));
    if (FAILED(hr)) {
        hr = create(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper,
                    reinterpret_cast<void**>(&mapper));
        if (FAILED(hr)) return hr;
    }
    for (const FactoryTemplate& row : classes) {
        // Rows without a registration record are COM classes but not filters, so they skip the
        // mapper.
        if (row.registration == nullptr) continue;
        hr = mapper2 != nullptr ? RegisterWithMapper2(mapper2, *row.registration, registering)
                                : RegisterFilterWithMapper(row.registration, mapper, registering);
        if (hr == FileNotFoundResult) hr = S_OK;  // nothing was there to remove
        // The first failure stops the loop. Later rows are left as they were, and that failure is
        // returned.
        if (FAILED(hr)) break;
    }
    if (mapper2 != nullptr) mapper2->Release();
    if (mapper != nullptr) mapper->Release();
    return hr;
}

// Lets a filter row's own object register or unregister itself through IAMovieSetup.
// Relies on the caller's COM initialisation; any failure is passed over.
void RunMovieSetup(const FactoryTemplate& row, BOOL registering, CreateInstanceFunction create)
{
    // A row with no create function has no object that could run IAMovieSetup.
    if (row.create == nullptr) return;
    IAMovieSetup* setup = nullptr;
    if (FAILED(create(*row.classId, nullptr, CLSCTX_INPROC_SERVER, IID_IAMovieSetup, reinterpret_cast<void**>(&setup))))
        return;
    if (registering) setup->Register();
    else setup->Unregister();
    setup->Release();
}

}  // namespace

HRESULT RegisterServers(const ClassTable& classes, BOOL registering, CreateInstanceFunction create)
{
    LibraryPath path;
    // The path is read before anything else. Without it nothing is written.
    HRESULT hr = ReadLibraryPath(path);
    if (FAILED(hr)) return hr;

    if (registering) {
        // Class keys are written for every row, filters and non-filters alike. The first failure
        // stops registration before any mapper is touched.
        for (const FactoryTemplate& row : classes) {
            hr = WriteClassKeys(row, path.ansi);
            if (FAILED(hr)) return hr;
        }
    }

    // The mapper calls run inside this COM initialisation. CoFreeUnusedLibraries lets the mapper's
    // library unload before CoUninitialize.
    CoInitialize(nullptr);
    hr = RegisterFilters(classes, registering, create);
    CoFreeUnusedLibraries();
    CoUninitialize();

    // Class keys are removed only after the mapper removals succeed. Failures while deleting keys
    // are ignored and the result becomes S_OK.
    if (SUCCEEDED(hr) && !registering) {
        for (const FactoryTemplate& row : classes) {
            char classId[64];
            char keyName[MAX_PATH];
            if (!ClassIdText(*row.classId, classId)) continue;
            wsprintfA(keyName, "CLSID\\%s", classId);
            DeleteKeyTree(HKEY_CLASSES_ROOT, keyName, KeyTreeDeletion::Lenient);
        }
        hr = S_OK;
    }
    return hr;
}

HRESULT RegisterLibrary(const ClassTable& classes, CreateInstanceFunction create)
{
    const HRESULT registered = RegisterServers(classes, TRUE, create);
    if (FAILED(registered)) return registered;
    LibraryPath path;
    // The path is read again here. If that fails, the registration's success result is returned
    // without writing the host keys.
    if (FAILED(ReadLibraryPath(path))) return registered;

    for (const FactoryTemplate& row : classes) {
        if (row.registration == nullptr) continue;
        RunMovieSetup(row, TRUE, create);

        char classId[64];
        // A failure in any step ends the loop for the remaining rows, yet the function still
        // reports S_OK.
        if (!ClassIdText(*row.classId, classId)) break;
        char keyName[MAX_PATH];
        // The host key name is the prefix followed by the class identifier text.
        wsprintfA(keyName, "%s%s", hostKeyPrefix, classId);
        HKEY key = nullptr;
        if (RegCreateKeyA(HKEY_CLASSES_ROOT, keyName, &key) != ERROR_SUCCESS) break;
        char name[MAX_PATH];
        if (WideCharToMultiByte(CP_ACP, 0, row.name, -1, name, MAX_PATH, nullptr, nullptr) == 0) {
            RegCloseKey(key);
            break;
        }
        // The host reads the description without a terminating NUL.
        RegSetValueExA(key, "Description", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                       static_cast<DWORD>(std::strlen(name)));
        static const char empty[] = "";
        // A size of 1 writes only the terminator, so both values are empty strings.
        RegSetValueExA(key, "HelpFilePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(empty), 1);
        RegSetValueExA(key, "HelpFileTopic", 0, REG_SZ, reinterpret_cast<const BYTE*>(empty), 1);
        RegCloseKey(key);
    }
    return S_OK;
}

HRESULT UnregisterLibrary(const ClassTable& classes, CreateInstanceFunction create)
{
    const HRESULT unregistered = RegisterServers(classes, FALSE, create);
    if (FAILED(unregistered)) return unregistered;
    // Unlike registration, this loop covers every row, including non-filters, with RunMovieSetup
    // and key deletion.
    for (const FactoryTemplate& row : classes) {
        RunMovieSetup(row, FALSE, create);
        char classId[64];
        // A class identifier that cannot be turned into text ends the loop and returns the
        // unregistration result, which is a success here.
        if (!ClassIdText(*row.classId, classId)) return unregistered;
        char keyName[MAX_PATH];
        wsprintfA(keyName, "%s%s", hostKeyPrefix, classId);
        // The result of the strict deletion is not checked.
        DeleteKeyTree(HKEY_CLASSES_ROOT, keyName, KeyTreeDeletion::Strict);
    }
    return S_OK;
}

LONG DeleteKeyTree(HKEY parent, const char* name, KeyTreeDeletion variant)
{
    // Strict opens the key with full access, returns the first error and reads names of up to 256
    // characters. Lenient refuses an empty name, treats a missing key as success and swallows
    // every error.
    const bool strict = variant == KeyTreeDeletion::Strict;
    if (!strict && (name == nullptr || name[0] == '\0')) return static_cast<LONG>(E_FAIL);

    HKEY key = nullptr;
    LONG code = RegOpenKeyExA(parent, name, 0, strict ? KEY_ALL_ACCESS : MAXIMUM_ALLOWED, &key);
    if (code != ERROR_SUCCESS) return strict ? code : ERROR_SUCCESS;

    char subkey[MAX_PATH + 1];
    char previous[MAX_PATH + 1] = {};
    for (;;) {
        // Enumeration always reads index 0 because deleting a subkey moves the remaining ones
        // down.
        DWORD length = strict ? 256 : MAX_PATH;
        if (RegEnumKeyExA(key, 0, subkey, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        // A subkey that could not be removed comes back at index 0: stop there
        // instead of trying it forever.
        if (!strict && std::strcmp(subkey, previous) == 0) break;
        // Only the lenient variant uses previous. The strict variant needs no repeat check because
        // it returns at any failure.
        std::strcpy(previous, subkey);
        code = DeleteKeyTree(key, subkey, variant);
        if (strict && code != ERROR_SUCCESS) {
            RegCloseKey(key);
            return code;
        }
    }
    RegCloseKey(key);
    // The key itself is deleted only after its subkeys, because RegDeleteKeyA cannot remove a key
    // that still has subkeys.
    code = RegDeleteKeyA(parent, name);
    return strict ? code : ERROR_SUCCESS;
}

}  // namespace corvane
