// The filter mappers' records in the registry store, one readable key per filter:
//
//   HKEY_CLASSES_ROOT\CLSID\{category}\Instance\{instance}
//     FriendlyName (REG_SZ), CLSID (REG_SZ "{...}"), Merit (REG_DWORD)
//     Pins\<pin name>
//       Direction (0 input, 1 output), IsRendered, AllowedZero, AllowedMany (REG_DWORD 0/1),
//       ConnectsToFilter (REG_SZ "{...}"), ConnectsToPin (REG_SZ)
//       Types\{major type}\{subtype}
//
// The category is CLSID_LegacyAmFilterCategory unless IFilterMapper2 names another;
// the instance is the filter's class identifier unless it names one. Each operation
// is one atomic update of the store. Any thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "posix/com.h"

struct PinRecord {
    std::string name;
    bool output = false;
    bool rendered = false;
    bool zero = false;
    bool many = false;
    CLSID connectsToFilter{};
    std::string connectsToPin;
    std::vector<std::pair<CLSID, CLSID>> types;  // (major type, subtype)
};

struct FilterRecord {
    CLSID clsid{};
    std::string name;
    DWORD merit = 0;
    std::vector<PinRecord> pins;
};

class FilterRecords {
public:
    // Writes the whole record, replacing any record of that category and instance.
    static HRESULT Write(REFCLSID category, const std::string& instance, const FilterRecord& record);
    // Removes a record; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when there is none.
    static HRESULT Remove(REFCLSID category, const std::string& instance);

    // The older mapper's steps on the filter's record in the legacy category.
    // SetFilter creates the record or renames it, keeping its pins.
    static HRESULT SetFilter(REFCLSID clsid, const std::string& name, DWORD merit);
    // Adds a pin, replacing one of that name; file-not-found when the filter has no record.
    static HRESULT AddPin(REFCLSID clsid, const PinRecord& pin);
    // Adds a media type to a pin; file-not-found when the filter or the pin has no record.
    static HRESULT AddPinType(REFCLSID clsid, const std::string& pin, REFCLSID major, REFCLSID subtype);
    // Removes a pin; file-not-found when there is no such pin.
    static HRESULT RemovePin(REFCLSID clsid, const std::string& pin);

    // Every record of the legacy category, in the store's key order. Records whose CLSID
    // value is missing or unreadable are skipped.
    static HRESULT ReadAll(std::vector<FilterRecord>& records);
    // The legacy-category record of one filter; false when there is none.
    static bool Read(REFCLSID clsid, FilterRecord& record);

    // Names cross the mapper interfaces as UTF-16 and are stored as UTF-8.
    static std::string Narrow(const WCHAR* text);
    static std::u16string Widen(const std::string& text);
    // Whether a pin or instance name can name a key: 1 to 255 bytes, no backslash.
    static bool ValidKeyName(const std::string& name);

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and back; Parse accepts either case.
    static std::string Format(REFCLSID id);
    static bool Parse(const std::string& text, CLSID& id);
};
