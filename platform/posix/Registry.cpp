// Native Win32 registry functions over the file store: key handles, access
// rights and the published results, each call one read or one atomic update.
#include "posix/registry.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "posix/RegistryStore.h"

// An open key: the root it hangs from, the names leading to it and the rights it was
// opened with. Keys are found again by path on every call, so a handle whose key was
// deleted reports ERROR_KEY_DELETED.
struct HKEY__ {
    // Index of the predefined root as PredefinedRoot returns it, 0 to 3.
    int root;
    // Key names below the root; empty for the root itself.
    std::vector<std::string> path;
    // Rights fixed when the handle is opened; ResolveFor checks them on each call.
    REGSAM access;
};

namespace {

// A copy of what a handle names, taken under handlesMutex, so the rest of a call reads no handle
// memory; predefined roots resolve to one with full access.
struct KeyRef {
    int root = 0;
    std::vector<std::string> path;
    REGSAM access = KEY_ALL_ACCESS;
};

std::mutex handlesMutex;
std::set<HKEY>& OpenHandles()
{
    // Allocated once and never deleted, so the set stays usable during static destruction.
    static auto* handles = new std::set<HKEY>();
    return *handles;
}

int PredefinedRoot(HKEY key)
{
    // The index into this table is the root stored in handles and passed to the store's Find.
    const HKEY roots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS};
    for (int i = 0; i < 4; ++i)
        if (key == roots[i]) return i;
    return -1;
}

LONG Resolve(HKEY key, KeyRef& out)
{
    int root = PredefinedRoot(key);
    if (root >= 0) {
        out.root = root;
        out.path.clear();
        out.access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    std::lock_guard<std::mutex> guard(handlesMutex);
    // The set is checked before the handle is read, so a closed or unknown handle yields
    // ERROR_INVALID_HANDLE instead of being dereferenced.
    if (OpenHandles().count(key) == 0) return ERROR_INVALID_HANDLE;
    out.root = key->root;
    out.path = key->path;
    out.access = key->access;
    return ERROR_SUCCESS;
}

HKEY NewHandle(const KeyRef& ref)
{
    // The handle belongs to the set until RegCloseKey erases and deletes it.
    HKEY key = new HKEY__{ref.root, ref.path, ref.access};
    std::lock_guard<std::mutex> guard(handlesMutex);
    OpenHandles().insert(key);
    return key;
}

// Every needed bit must be granted, so a needed value of 0 is always allowed.
bool Allows(REGSAM granted, REGSAM needed) { return (granted & needed) == needed; }

// MAXIMUM_ALLOWED in the request grants KEY_ALL_ACCESS; otherwise exactly the requested bits are
// kept.
REGSAM Granted(REGSAM desired) { return (desired & MAXIMUM_ALLOWED) != 0 ? KEY_ALL_ACCESS : desired; }

// Splits "a\b\c" into its key names. A leading backslash is a bad path; empty names
// between or after backslashes are passed over.
LONG SplitPath(LPCSTR subKey, std::vector<std::string>& names)
{
    names.clear();
    // A null or empty path names the key itself.
    if (subKey == nullptr || *subKey == 0) return ERROR_SUCCESS;
    if (*subKey == '\\') return ERROR_BAD_PATHNAME;
    const char* start = subKey;
    for (;;) {
        const char* end = std::strchr(start, '\\');
        std::size_t length = end == nullptr ? std::strlen(start) : static_cast<std::size_t>(end - start);
        // Each name is limited to the store's maximum length, and one name that is too long fails
        // the whole path.
        if (length > RegistryTree::maxKeyNameLength) return ERROR_INVALID_PARAMETER;
        if (length > 0) names.emplace_back(start, length);
        if (end == nullptr) break;
        start = end + 1;
    }
    return ERROR_SUCCESS;
}

LONG ValueName(LPCSTR name, std::string& out)
{
    // A null name is the key's default value, named by the empty string.
    out = name == nullptr ? "" : name;
    return out.size() > RegistryTree::maxValueNameLength ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Hands out stored data the way RegQueryValueExA does: a non-empty string stored
// without its NUL is handed out with one, and its size counts it, while the store
// keeps the size it was given. A buffer too small gets nothing but the size needed.
LONG CopyData(const RegistryTree::Value& value, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
    if (type != nullptr) *type = value.type;
    if (size == nullptr) return ERROR_SUCCESS;
    // For example, REG_SZ stored as "ab" without a NUL is 2 bytes stored and 3 handed out with the
    // NUL added; stored as "ab" plus its NUL, both sizes are 3.
    const bool addNul = IsStringType(value.type) && !value.data.empty() && value.data.back() != '\0';
    const auto stored = static_cast<DWORD>(value.data.size());
    const DWORD handedOut = stored + (addNul ? 1 : 0);
    // No buffer means a size query.
    if (data == nullptr) {
        *size = handedOut;
        return ERROR_SUCCESS;
    }
    if (*size < handedOut) {
        *size = handedOut;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, value.data.data(), stored);
    if (addNul) data[stored] = 0;
    *size = handedOut;
    return ERROR_SUCCESS;
}

// Copies a name and its NUL into a caller's buffer counted in characters.
LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD capacity)
{
    if (buffer == nullptr || capacity == nullptr) return ERROR_INVALID_PARAMETER;
    // The capacity must count the NUL, and on success it becomes the length without it, so "Key"
    // needs 4 and reports 3; on ERROR_MORE_DATA the capacity is left as it was.
    if (name.size() + 1 > *capacity) return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *capacity = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Runs one registry call, turning a failed allocation into its Win32 code so that no
// exception leaves the API.
template <typename Call>
LONG Guarded(Call call)
{
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        // Any other exception is also kept inside and reported as an invalid parameter.
        return ERROR_INVALID_PARAMETER;
    }
}

// The key a handle names, which must grant `needed` (0: nothing): ERROR_SUCCESS with
// `ref` filled in, or why not.
LONG ResolveFor(HKEY handle, REGSAM needed, KeyRef& ref)
{
    const LONG status = Resolve(handle, ref);
    if (status != ERROR_SUCCESS) return status;
    return Allows(ref.access, needed) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Reads the key `ref` names from the store: `read` (const RegistryTree::Key&) gives
// the result; ERROR_KEY_DELETED when the key has gone since its handle was opened.
template <typename Read>
LONG ReadKey(const KeyRef& ref, Read read)
{
    return RegistryStore::Current().Read([&](const RegistryTree& tree) -> LONG {
        // The key is looked up again by path, so one deleted since its handle was opened is found
        // missing here.
        const RegistryTree::Key* key = tree.Find(ref.root, ref.path);
        return key == nullptr ? ERROR_KEY_DELETED : read(*key);
    });
}

// Changes the key `ref` names in one atomic update of the store: `write`
// (RegistryTree::Key&, bool& changed) gives the result and says whether anything
// changed; ERROR_KEY_DELETED when the key has gone.
template <typename Write>
LONG UpdateKey(const KeyRef& ref, Write write)
{
    return RegistryStore::Current().Update([&](RegistryTree& tree, bool& changed) -> LONG {
        RegistryTree::Key* key = tree.Find(ref.root, ref.path);
        return key == nullptr ? ERROR_KEY_DELETED : write(*key, changed);
    });
}

// Resolves the parent, checks the whole path in one read and only then makes a handle, so a
// failure leaves no handle behind.
LONG Open(HKEY parent, LPCSTR subKey, REGSAM desired, PHKEY result)
{
    KeyRef ref;
    LONG status = Resolve(parent, ref);
    if (status != ERROR_SUCCESS) return status;
    std::vector<std::string> names;
    status = SplitPath(subKey, names);
    if (status != ERROR_SUCCESS) return status;
    status = RegistryStore::Current().Read([&](const RegistryTree& tree) {
        // The parent is checked first, so a deleted parent reports ERROR_KEY_DELETED rather than
        // ERROR_FILE_NOT_FOUND.
        if (tree.Find(ref.root, ref.path) == nullptr) return ERROR_KEY_DELETED;
        // ref.path is extended in place, and on success it becomes the new handle's path.
        ref.path.insert(ref.path.end(), names.begin(), names.end());
        return tree.Find(ref.root, ref.path) == nullptr ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) return status;
    // The new handle's rights come from desired alone.
    ref.access = Granted(desired);
    *result = NewHandle(ref);
    return ERROR_SUCCESS;
}

}  // namespace

// The class, options and security arguments are unnamed and not used.
extern "C" LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired,
                                LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition)
{
    if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    return Guarded([&] {
        KeyRef ref;
        LONG status = Resolve(hKey, ref);
        if (status != ERROR_SUCCESS) return status;
        std::vector<std::string> names;
        status = SplitPath(lpSubKey, names);
        if (status != ERROR_SUCCESS) return status;
        bool createdAny = false;
        // Checking and creating happen in one update, so no other writer can create or delete a
        // key in between.
        status = RegistryStore::Current().Update([&](RegistryTree& tree, bool& changed) {
            RegistryTree::Key* key = tree.Find(ref.root, ref.path);
            if (key == nullptr) return ERROR_KEY_DELETED;
            // Creating needs the right to; opening a key that is already there does not.
            const RegistryTree::Key* existing = key;
            // Walks the existing keys as far as they go; null means at least one name still has to
            // be created.
            for (std::size_t i = 0; i < names.size() && existing != nullptr; ++i) existing = existing->Find(names[i]);
            // With an empty path, existing is the key itself, so opening it needs no right.
            if (existing == nullptr && !Allows(ref.access, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
            for (const std::string& name : names) {
                bool created = false;
                // Create returns the named subkey, setting created when it had to be made.
                key = &key->Create(name, &created);
                createdAny = createdAny || created;
            }
            // Tells the store nothing changed when every key was already there.
            changed = createdAny;
            return ERROR_SUCCESS;
        });
        if (status != ERROR_SUCCESS) return status;
        if (lpdwDisposition != nullptr) *lpdwDisposition = createdAny ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        ref.path.insert(ref.path.end(), names.begin(), names.end());
        ref.access = Granted(samDesired);
        *phkResult = NewHandle(ref);
        return ERROR_SUCCESS;
    });
}

extern "C" LONG RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult)
{
    if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
    if (lpSubKey == nullptr || *lpSubKey == 0) {
        // An empty name hands back the caller's own handle, as the published function does.
        KeyRef ref;
        // Resolve only checks that the handle is valid or predefined; no store access and no new
        // handle are involved.
        LONG status = Guarded([&] { return Resolve(hKey, ref); });
        if (status == ERROR_SUCCESS) *phkResult = hKey;
        return status;
    }
    // MAXIMUM_ALLOWED gives the new handle KEY_ALL_ACCESS.
    return RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED, nullptr, phkResult,
                           nullptr);
}

extern "C" LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult)
{
    if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    // A predefined root opened with no subkey is handed back as itself without touching the store;
    // any other handle with no subkey gets a new handle to the same key.
    if (PredefinedRoot(hKey) >= 0 && (lpSubKey == nullptr || *lpSubKey == 0)) {
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    return Guarded([&] { return Open(hKey, lpSubKey, samDesired, phkResult); });
}

extern "C" LONG RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult)
{
    if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
    if (lpSubKey == nullptr || *lpSubKey == 0) {
        KeyRef ref;
        LONG status = Guarded([&] { return Resolve(hKey, ref); });
        if (status == ERROR_SUCCESS) *phkResult = hKey;
        return status;
    }
    return RegOpenKeyExA(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

extern "C" LONG RegCloseKey(HKEY hKey)
{
    // Predefined roots are never in the set, and closing them does nothing.
    if (PredefinedRoot(hKey) >= 0) return ERROR_SUCCESS;
    {
        std::lock_guard<std::mutex> guard(handlesMutex);
        // Erasing under the lock before deleting means a second close of the same handle finds
        // nothing and fails rather than deleting twice.
        if (OpenHandles().erase(hKey) == 0) return ERROR_INVALID_HANDLE;
    }
    delete hKey;
    return ERROR_SUCCESS;
}

extern "C" LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    // Null data is allowed only with size zero, which stores an empty value.
    if (lpData == nullptr && cbData != 0) return ERROR_INVALID_PARAMETER;
    return Guarded([&] {
        KeyRef ref;
        LONG status = ResolveFor(hKey, KEY_SET_VALUE, ref);
        if (status != ERROR_SUCCESS) return status;
        std::string name;
        status = ValueName(lpValueName, name);
        if (status != ERROR_SUCCESS) return status;
        // The data is stored exactly as given, cbData bytes with no NUL added.
        std::string data(reinterpret_cast<const char*>(lpData), cbData);
        return UpdateKey(ref, [&](RegistryTree::Key& key, bool& changed) -> LONG {
            const RegistryTree::Value* old = key.FindValue(name);
            // Writing the same type and data again reports no change to the store.
            changed = old == nullptr || old->type != dwType || old->data != data;
            if (changed) key.SetValue(name, dwType, data);
            return ERROR_SUCCESS;
        });
    });
}

extern "C" LONG RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD)
{
    // The published function takes only strings and stores them with their NUL,
    // whatever size the caller gives.
    if (dwType != REG_SZ || lpData == nullptr) return ERROR_INVALID_PARAMETER;
    return Guarded([&] {
        KeyRef ref;
        LONG status = Resolve(hKey, ref);
        if (status != ERROR_SUCCESS) return status;
        std::vector<std::string> names;
        status = SplitPath(lpSubKey, names);
        if (status != ERROR_SUCCESS) return status;
        // Setting the key's own default value needs KEY_SET_VALUE; naming a subkey needs
        // KEY_CREATE_SUB_KEY, because missing keys on the way are created.
        if (!Allows(ref.access, names.empty() ? KEY_SET_VALUE : KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        // The stored size includes the NUL, so "abc" is stored as 4 bytes.
        std::string data(lpData, std::strlen(lpData) + 1);
        return UpdateKey(ref, [&](RegistryTree::Key& parent, bool& changed) -> LONG {
            RegistryTree::Key* key = &parent;
            for (const std::string& name : names) key = &key->Create(name);
            // The value set is the key's default one, named by the empty string.
            key->SetValue("", REG_SZ, data);
            changed = true;
            return ERROR_SUCCESS;
        });
    });
}

extern "C" LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                 LPDWORD lpcbData)
{
    if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr)) return ERROR_INVALID_PARAMETER;
    return Guarded([&] {
        KeyRef ref;
        // Needs KEY_QUERY_VALUE; a missing value then gives ERROR_FILE_NOT_FOUND.
        LONG status = ResolveFor(hKey, KEY_QUERY_VALUE, ref);
        if (status != ERROR_SUCCESS) return status;
        std::string name;
        status = ValueName(lpValueName, name);
        if (status != ERROR_SUCCESS) return status;
        return ReadKey(ref, [&](const RegistryTree::Key& key) -> LONG {
            const RegistryTree::Value* value = key.FindValue(name);
            if (value == nullptr) return ERROR_FILE_NOT_FOUND;
            return CopyData(*value, lpType, lpData, lpcbData);
        });
    });
}

extern "C" LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName)
{
    return Guarded([&] {
        KeyRef ref;
        LONG status = ResolveFor(hKey, KEY_SET_VALUE, ref);
        if (status != ERROR_SUCCESS) return status;
        std::string name;
        status = ValueName(lpValueName, name);
        if (status != ERROR_SUCCESS) return status;
        return UpdateKey(ref, [&](RegistryTree::Key& key, bool& changed) -> LONG {
            // DeleteValue's result tells both whether the store changed and whether the name
            // existed.
            changed = key.DeleteValue(name);
            return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        });
    });
}

extern "C" LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                              LPDWORD lpcchClass, PFILETIME lpftLastWriteTime)
{
    // Both name arguments are required; the class, time and reserved arguments may be null.
    if (lpName == nullptr || lpcchName == nullptr) return ERROR_INVALID_PARAMETER;
    return Guarded([&] {
        KeyRef ref;
        const LONG status = ResolveFor(hKey, KEY_ENUMERATE_SUB_KEYS, ref);
        if (status != ERROR_SUCCESS) return status;
        return ReadKey(ref, [&](const RegistryTree::Key& key) -> LONG {
            if (dwIndex >= key.subkeys.size()) return ERROR_NO_MORE_ITEMS;
            // std::next steps dwIndex entries from the start, so names come in the container's
            // order and each call costs dwIndex steps.
            LONG copied = CopyName(std::next(key.subkeys.begin(), dwIndex)->second->name, lpName, lpcchName);
            if (copied != ERROR_SUCCESS) return copied;
            // Keys carry no class text and no write time in this store.
            if (lpClass != nullptr && lpcchClass != nullptr && *lpcchClass > 0) *lpClass = 0;
            if (lpcchClass != nullptr) *lpcchClass = 0;
            if (lpftLastWriteTime != nullptr) *lpftLastWriteTime = FILETIME{0, 0};
            return ERROR_SUCCESS;
        });
    });
}

extern "C" LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                              LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpValueName == nullptr || lpcchValueName == nullptr || lpReserved != nullptr ||
        (lpData != nullptr && lpcbData == nullptr))
        return ERROR_INVALID_PARAMETER;
    return Guarded([&] {
        KeyRef ref;
        const LONG status = ResolveFor(hKey, KEY_QUERY_VALUE, ref);
        if (status != ERROR_SUCCESS) return status;
        return ReadKey(ref, [&](const RegistryTree::Key& key) -> LONG {
            // Values are indexed in their stored order.
            if (dwIndex >= key.values.size()) return ERROR_NO_MORE_ITEMS;
            const RegistryTree::Value& value = key.values[dwIndex];
            LONG copied = CopyName(value.name, lpValueName, lpcchValueName);
            if (copied != ERROR_SUCCESS) return copied;
            // The name is copied before the data, so a data buffer that is too small returns
            // ERROR_MORE_DATA with the name already copied.
            return CopyData(value, lpType, lpData, lpcbData);
        });
    });
}

extern "C" LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey)
{
    if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
    return Guarded([&] {
        KeyRef ref;
        LONG status = Resolve(hKey, ref);
        if (status != ERROR_SUCCESS) return status;
        std::vector<std::string> names;
        status = SplitPath(lpSubKey, names);
        if (status != ERROR_SUCCESS) return status;
        // With a predefined root and no names, the target would be the root itself, so for example
        // RegDeleteKeyA(HKEY_LOCAL_MACHINE, "") is refused; a non-root handle with an empty subkey
        // deletes its own key.
        if (ref.path.empty() && names.empty()) return ERROR_ACCESS_DENIED;  // a predefined root stays
        return RegistryStore::Current().Update([&](RegistryTree& tree, bool& changed) {
            if (tree.Find(ref.root, ref.path) == nullptr) return ERROR_KEY_DELETED;
            std::vector<std::string> target = ref.path;
            target.insert(target.end(), names.begin(), names.end());
            // target holds at least one name here because of the check above.
            std::string leaf = target.back();
            target.pop_back();
            RegistryTree::Key* parent = tree.Find(ref.root, target);
            RegistryTree::Key* key = parent == nullptr ? nullptr : parent->Find(leaf);
            if (key == nullptr) return ERROR_FILE_NOT_FOUND;
            // Only a key without subkeys can be deleted.
            if (!key->subkeys.empty()) return ERROR_ACCESS_DENIED;
            // Handles open on the deleted key can still be closed, and later calls on them report
            // ERROR_KEY_DELETED.
            parent->subkeys.erase(key->name);
            changed = true;
            return ERROR_SUCCESS;
        });
    });
}
