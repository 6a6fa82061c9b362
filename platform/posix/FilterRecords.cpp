// The filter mappers' records in the registry store.
#include "posix/FilterRecords.h"

#include <cstring>
#include <new>

#include "posix/RegistryStore.h"
#include "posix/dshow.h"
#include "posix/module.h"
#include "posix/winerror.h"

namespace {

constexpr int classesRoot = 0;  // RegistryTree's index of HKEY_CLASSES_ROOT
// This is the HRESULT of ERROR_FILE_NOT_FOUND. Update maps it to that registry status and back, so
// callers get this same value.
const HRESULT notFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// Each record lives under HKEY_CLASSES_ROOT at CLSID, then the braced category, then Instance,
// then the instance name; the last part is the record key.
std::vector<std::string> RecordPath(REFCLSID category, const std::string& instance)
{
    return {"CLSID", FilterRecords::Format(category), "Instance", instance};
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// String data carries its terminating NUL; ReadString cuts at the first NUL on the way back.
std::string StringData(const std::string& text) { return text + '\0'; }

std::string DwordData(DWORD value)
{
    std::string data(4, '\0');
    std::memcpy(data.data(), &value, 4);
    return data;
}

std::string ReadString(const RegistryTree::Key& key, const char* name)
{
    // A missing value reads as empty text; data without a NUL is returned whole.
    const RegistryTree::Value* value = key.FindValue(name);
    if (value == nullptr) return std::string();
    std::string text = value->data;
    std::size_t nul = text.find('\0');
    return nul == std::string::npos ? text : text.substr(0, nul);
}

DWORD ReadDword(const RegistryTree::Key& key, const char* name)
{
    const RegistryTree::Value* value = key.FindValue(name);
    DWORD result = 0;
    // Only data of exactly four bytes is used; anything else reads as 0, so a damaged flag reads
    // as false and a damaged merit as 0.
    if (value != nullptr && value->data.size() == 4) std::memcpy(&result, value->data.data(), 4);
    return result;
}

void WritePin(RegistryTree::Key& record, const PinRecord& pin)
{
    RegistryTree::Key& pins = record.Create("Pins");
    // The old pin key is dropped first, so types and values from an earlier registration of the
    // same name do not linger; Pins is created if absent.
    pins.subkeys.erase(pin.name);
    RegistryTree::Key& key = pins.Create(pin.name);
    key.SetValue("Direction", 4, DwordData(pin.output ? 1 : 0));
    key.SetValue("IsRendered", 4, DwordData(pin.rendered ? 1 : 0));
    key.SetValue("AllowedZero", 4, DwordData(pin.zero ? 1 : 0));
    key.SetValue("AllowedMany", 4, DwordData(pin.many ? 1 : 0));
    key.SetValue("ConnectsToFilter", 1, StringData(FilterRecords::Format(pin.connectsToFilter)));
    key.SetValue("ConnectsToPin", 1, StringData(pin.connectsToPin));
    RegistryTree::Key& types = key.Create("Types");
    // Types are stored as key names only, nested Types, major, subtype; a repeated pair lands on
    // the same key.
    for (const auto& type : pin.types)
        types.Create(FilterRecords::Format(type.first)).Create(FilterRecords::Format(type.second));
}

void WriteFilterValues(RegistryTree::Key& record, REFCLSID clsid, const std::string& name, DWORD merit)
{
    // Only these three values are set, which lets SetFilter leave an existing Pins key alone.
    record.SetValue("FriendlyName", 1, StringData(name));
    record.SetValue("CLSID", 1, StringData(FilterRecords::Format(clsid)));
    record.SetValue("Merit", 4, DwordData(merit));
}

bool ReadRecord(const RegistryTree::Key& key, FilterRecord& record)
{
    // A record whose CLSID value does not parse is rejected, and ReadAll skips it; everything else
    // is read leniently.
    if (!FilterRecords::Parse(ReadString(key, "CLSID"), record.clsid)) return false;
    record.name = ReadString(key, "FriendlyName");
    record.merit = ReadDword(key, "Merit");
    // Cleared so that a reused record does not keep pins from an earlier read. Pins come back in
    // the order the pins key iterates its subkeys, not in registration order.
    record.pins.clear();
    const RegistryTree::Key* pins = key.Find("Pins");
    if (pins == nullptr) return true;
    for (const auto& entry : pins->subkeys) {
        const RegistryTree::Key& pinKey = *entry.second;
        PinRecord pin;
        pin.name = pinKey.name;
        pin.output = ReadDword(pinKey, "Direction") != 0;
        pin.rendered = ReadDword(pinKey, "IsRendered") != 0;
        pin.zero = ReadDword(pinKey, "AllowedZero") != 0;
        pin.many = ReadDword(pinKey, "AllowedMany") != 0;
        // A connection target that does not parse leaves the pin's initial value; type keys whose
        // names do not parse are skipped.
        FilterRecords::Parse(ReadString(pinKey, "ConnectsToFilter"), pin.connectsToFilter);
        pin.connectsToPin = ReadString(pinKey, "ConnectsToPin");
        if (const RegistryTree::Key* types = pinKey.Find("Types")) {
            for (const auto& major : types->subkeys) {
                CLSID majorId{};
                if (!FilterRecords::Parse(major.second->name, majorId)) continue;
                for (const auto& subtype : major.second->subkeys) {
                    CLSID subtypeId{};
                    if (FilterRecords::Parse(subtype.second->name, subtypeId))
                        pin.types.emplace_back(majorId, subtypeId);
                }
            }
        }
        record.pins.push_back(std::move(pin));
    }
    return true;
}

// Runs one change on the store, with the registry's results turned into HRESULTs.
template <typename Change>
HRESULT Update(Change change)
{
    try {
        // The change's not-found becomes ERROR_FILE_NOT_FOUND, any other failure becomes
        // ERROR_INVALID_PARAMETER, and changed is set only after success. The status is then
        // turned back, so ERROR_SUCCESS becomes S_OK and ERROR_FILE_NOT_FOUND becomes 0x80070002.
        LONG status = RegistryStore::Current().Update([&](RegistryTree& tree, bool& changed) -> LONG {
            HRESULT hr = change(tree);
            if (hr == notFound) return ERROR_FILE_NOT_FOUND;
            if (FAILED(hr)) return ERROR_INVALID_PARAMETER;
            changed = true;
            return ERROR_SUCCESS;
        });
        return HRESULT_FROM_WIN32(static_cast<unsigned long>(status));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace

HRESULT FilterRecords::Write(REFCLSID category, const std::string& instance, const FilterRecord& record)
{
    return Update([&](RegistryTree& tree) {
        RegistryTree::Key* key = &tree.Root(classesRoot);
        std::vector<std::string> path = RecordPath(category, instance);
        // Every part but the last is created or reused; the leaf is erased and rebuilt, so the
        // record ends up holding exactly this record's values and pins.
        for (std::size_t i = 0; i + 1 < path.size(); ++i) key = &key->Create(path[i]);
        key->subkeys.erase(path.back());
        RegistryTree::Key& recordKey = key->Create(path.back());
        WriteFilterValues(recordKey, record.clsid, record.name, record.merit);
        for (const PinRecord& pin : record.pins) WritePin(recordKey, pin);
        return S_OK;
    });
}

HRESULT FilterRecords::Remove(REFCLSID category, const std::string& instance)
{
    return Update([&](RegistryTree& tree) {
        std::vector<std::string> path = RecordPath(category, instance);
        std::string leaf = path.back();
        path.pop_back();
        RegistryTree::Key* parent = tree.Find(classesRoot, path);
        // Only the record key is removed; the Instance and category keys stay even when left
        // empty.
        if (parent == nullptr || parent->subkeys.erase(leaf) == 0) return notFound;
        return S_OK;
    });
}

HRESULT FilterRecords::SetFilter(REFCLSID clsid, const std::string& name, DWORD merit)
{
    return Update([&](RegistryTree& tree) {
        // Unlike Write, every part including the record key is created or reused, so an existing
        // record keeps its Pins while its three values are overwritten.
        RegistryTree::Key* key = &tree.Root(classesRoot);
        for (const std::string& part : RecordPath(CLSID_LegacyAmFilterCategory, Format(clsid)))
            key = &key->Create(part);
        WriteFilterValues(*key, clsid, name, merit);
        return S_OK;
    });
}

HRESULT FilterRecords::AddPin(REFCLSID clsid, const PinRecord& pin)
{
    return Update([&](RegistryTree& tree) {
        // Find creates nothing, so a pin for an unregistered filter is refused with the not-found
        // code.
        RegistryTree::Key* record = tree.Find(classesRoot, RecordPath(CLSID_LegacyAmFilterCategory, Format(clsid)));
        if (record == nullptr) return notFound;
        WritePin(*record, pin);
        return S_OK;
    });
}

HRESULT FilterRecords::AddPinType(REFCLSID clsid, const std::string& pin, REFCLSID major, REFCLSID subtype)
{
    return Update([&](RegistryTree& tree) {
        std::vector<std::string> path = RecordPath(CLSID_LegacyAmFilterCategory, Format(clsid));
        // The path is extended to Pins and the pin name, so a missing filter and a missing pin
        // both give not-found.
        path.insert(path.end(), {"Pins", pin});
        RegistryTree::Key* pinKey = tree.Find(classesRoot, path);
        if (pinKey == nullptr) return notFound;
        pinKey->Create("Types").Create(Format(major)).Create(Format(subtype));
        return S_OK;
    });
}

HRESULT FilterRecords::RemovePin(REFCLSID clsid, const std::string& pin)
{
    return Update([&](RegistryTree& tree) {
        std::vector<std::string> path = RecordPath(CLSID_LegacyAmFilterCategory, Format(clsid));
        path.push_back("Pins");
        RegistryTree::Key* pins = tree.Find(classesRoot, path);
        // A missing Pins key and a name that is not among its subkeys both give not-found.
        if (pins == nullptr || pins->subkeys.erase(pin) == 0) return notFound;
        return S_OK;
    });
}

HRESULT FilterRecords::ReadAll(std::vector<FilterRecord>& records)
{
    records.clear();
    try {
        LONG status = RegistryStore::Current().Read([&](const RegistryTree& tree) {
            std::vector<std::string> path = {"CLSID", Format(CLSID_LegacyAmFilterCategory), "Instance"};
            const RegistryTree::Key* instances = tree.Find(classesRoot, path);
            if (instances == nullptr) return ERROR_SUCCESS;
            for (const auto& entry : instances->subkeys) {
                FilterRecord record;
                if (ReadRecord(*entry.second, record)) records.push_back(std::move(record));
            }
            return ERROR_SUCCESS;
        });
        return HRESULT_FROM_WIN32(static_cast<unsigned long>(status));
    } catch (const std::bad_alloc&) {
        // Partial results are dropped, so a failure never leaves half a list.
        records.clear();
        return E_OUTOFMEMORY;
    }
}

bool FilterRecords::Read(REFCLSID clsid, FilterRecord& record)
{
    bool found = false;
    try {
        // The read's status is not examined: a store that cannot be read leaves found false, the
        // same answer as for a filter that is not registered.
        RegistryStore::Current().Read([&](const RegistryTree& tree) {
            const RegistryTree::Key* key =
                tree.Find(classesRoot, RecordPath(CLSID_LegacyAmFilterCategory, Format(clsid)));
            found = key != nullptr && ReadRecord(*key, record);
            return ERROR_SUCCESS;
        });
    } catch (const std::bad_alloc&) {
        return false;
    }
    return found;
}

std::string FilterRecords::Narrow(const WCHAR* text)
{
    std::string out;
    if (text == nullptr) return out;
    // The first call measures the length and counts the terminating NUL because the length passed
    // is -1; a result of 1 or less means an empty text or a failed conversion.
    int needed = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 1) return out;
    out.resize(static_cast<std::size_t>(needed));
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), needed, nullptr, nullptr);
    out.pop_back();  // the NUL
    return out;
}

std::u16string FilterRecords::Widen(const std::string& text)
{
    std::u16string out;
    if (text.empty()) return out;
    // The length is given explicitly, so no NUL is counted or added; a failed measure gives an
    // empty result.
    int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (needed <= 0) return out;
    out.resize(static_cast<std::size_t>(needed));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), needed);
    return out;
}

bool FilterRecords::ValidKeyName(const std::string& name)
{
    // A valid name is non-empty, within the tree's length limit, and free of backslashes, which
    // registry paths use between keys.
    return !name.empty() && name.size() <= RegistryTree::maxKeyNameLength && name.find('\\') == std::string::npos;
}

std::string FilterRecords::Format(REFCLSID id)
{
    WCHAR wide[39];
    // StringFromGUID2 writes 38 characters plus a NUL into the 39 slots; each character is a
    // brace, a dash or a hex digit, so narrowing by cast keeps it intact.
    StringFromGUID2(id, wide, 39);
    std::string text(38, '\0');
    for (int i = 0; i < 38; ++i) text[i] = static_cast<char>(wide[i]);
    return text;
}

bool FilterRecords::Parse(const std::string& text, CLSID& id)
{
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": braces at 0 and 37, dashes at 9, 14, 19 and 24.
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return false;
    std::string digits;
    for (std::size_t i = 1; i < 37; ++i)
        if (i != 9 && i != 14 && i != 19 && i != 24) digits.push_back(text[i]);
    unsigned char bytes[16];
    for (std::size_t i = 0; i < 16; ++i) {
        // Hex digits of either case are accepted; any other character fails the parse.
        int high = HexValue(digits[2 * i]);
        int low = HexValue(digits[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    // The first three fields are read most significant byte first, and the last eight bytes are
    // copied as written. For example, "{00000001-0002-0003-0405-060708090A0B}" gives Data1 1,
    // Data2 2, Data3 3 and Data4 bytes 04 through 0B, the inverse of Format.
    id.Data1 =
        (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) | bytes[3];
    id.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    id.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    std::memcpy(id.Data4, bytes + 8, 8);
    return true;
}
