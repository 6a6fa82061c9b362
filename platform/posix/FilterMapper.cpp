// The native older filter mapper (CLSID_FilterMapper).
#include "posix/FilterMapper.h"

#include <new>

#include "posix/FilterRecords.h"
#include "posix/RegFilterEnumerator.h"

namespace {

// GUID_NULL on either side is a wildcard: an asked major of GUID_NULL matches every registered
// major, and a pin registered with a GUID_NULL subtype matches every asked subtype.
bool TypeMatches(REFCLSID asked, REFCLSID registered)
{
    return IsEqualGUID(asked, GUID_NULL) || IsEqualGUID(registered, GUID_NULL) || IsEqualGUID(asked, registered);
}

// The direction must be the one asked, and asking for rendering can only narrow the match. A pin
// with no types matches only a query whose major and subtype are both GUID_NULL, so a typeless pin
// never satisfies a query for a specific type.
bool PinOffers(const PinRecord& pin, bool output, REFCLSID major, REFCLSID subtype, bool rendered)
{
    if (pin.output != output || (rendered && !pin.rendered)) return false;
    if (pin.types.empty()) return IsEqualGUID(major, GUID_NULL) && IsEqualGUID(subtype, GUID_NULL);
    for (const auto& type : pin.types)
        if (TypeMatches(major, type.first) && TypeMatches(subtype, type.second)) return true;
    return false;
}

// One matching pin is enough; a filter with no pins never matches, whatever is asked.
bool FilterOffers(const FilterRecord& filter, bool output, REFCLSID major, REFCLSID subtype, bool rendered)
{
    for (const PinRecord& pin : filter.pins)
        if (PinOffers(pin, output, major, subtype, rendered)) return true;
    return false;
}

}  // namespace

HRESULT FilterMapper::Create(IUnknown* outer, REFIID iid, void** out)
{
    return AggregatableObject::Create<FilterMapper>(outer, iid, out);
}

void* FilterMapper::FindInterface(REFIID iid)
{
    return IsEqualGUID(iid, IID_IFilterMapper) ? static_cast<IFilterMapper*>(this) : nullptr;
}

HRESULT FilterMapper::RegisterFilter(CLSID clsid, LPCWSTR Name, DWORD dwMerit)
{
    // The friendly name needs no key-name check, because the record's key is the formatted CLSID
    // and not this name.
    if (Name == nullptr) return E_POINTER;
    try {
        return FilterRecords::SetFilter(clsid, FilterRecords::Narrow(Name), dwMerit);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT FilterMapper::RegisterFilterInstance(CLSID, LPCWSTR, CLSID* MRId)
{
    if (MRId != nullptr) *MRId = GUID_NULL;
    return E_NOTIMPL;
}

HRESULT FilterMapper::RegisterPin(CLSID Filter, LPCWSTR Name, BOOL bRendered, BOOL bOutput, BOOL bZero, BOOL bMany,
                                  CLSID ConnectsToFilter, LPCWSTR ConnectsToPin)
{
    if (Name == nullptr) return E_POINTER;
    try {
        PinRecord pin;
        pin.name = FilterRecords::Narrow(Name);
        // The pin name becomes a key under Pins, so it must be non-empty, within the key length
        // limit and free of backslashes; this is checked before the store is touched.
        if (!FilterRecords::ValidKeyName(pin.name)) return E_INVALIDARG;
        pin.rendered = bRendered != FALSE;
        pin.output = bOutput != FALSE;
        pin.zero = bZero != FALSE;
        pin.many = bMany != FALSE;
        pin.connectsToFilter = ConnectsToFilter;
        pin.connectsToPin = FilterRecords::Narrow(ConnectsToPin);
        return FilterRecords::AddPin(Filter, pin);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT FilterMapper::RegisterPinType(CLSID clsFilter, LPCWSTR strName, CLSID clsMajorType, CLSID clsSubType)
{
    if (strName == nullptr) return E_POINTER;
    try {
        std::string pin = FilterRecords::Narrow(strName);
        if (!FilterRecords::ValidKeyName(pin)) return E_INVALIDARG;
        return FilterRecords::AddPinType(clsFilter, pin, clsMajorType, clsSubType);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT FilterMapper::UnregisterFilter(CLSID Filter)
{
    try {
        // Each record is keyed by the formatted CLSID under the legacy category, the same key
        // SetFilter creates, so the pins, which are its subkeys, go with it.
        return FilterRecords::Remove(CLSID_LegacyAmFilterCategory, FilterRecords::Format(Filter));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT FilterMapper::UnregisterFilterInstance(CLSID) { return E_NOTIMPL; }

HRESULT FilterMapper::UnregisterPin(CLSID Filter, LPCWSTR Name)
{
    if (Name == nullptr) return E_POINTER;
    try {
        // There is no key-name check here: a name RegisterPin could not have stored finds no pin
        // key, which gives 0x80070002.
        return FilterRecords::RemovePin(Filter, FilterRecords::Narrow(Name));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT FilterMapper::EnumMatchingFilters(IEnumRegFilters** ppEnum, DWORD dwMerit, BOOL bInputNeeded, CLSID clsInMaj,
                                          CLSID clsInSub, BOOL bRender, BOOL bOutputNeeded, CLSID clsOutMaj,
                                          CLSID clsOutSub)
{
    if (ppEnum == nullptr) return E_POINTER;
    *ppEnum = nullptr;
    try {
        std::vector<FilterRecord> records;
        HRESULT hr = FilterRecords::ReadAll(records);
        // All records are read in one pass and then filtered in memory; a failed read is passed on
        // unchanged.
        if (FAILED(hr)) return hr;
        RegFilterEnumerator::Entries entries;
        for (const FilterRecord& filter : records) {
            // Merit is a lower bound: with dwMerit 0x600000, filters of 0x600000 and 0x800000 stay
            // and one of 0x200000 is skipped.
            if (filter.merit < dwMerit) continue;
            if (bInputNeeded && !FilterOffers(filter, false, clsInMaj, clsInSub, bRender != FALSE)) continue;
            // The rendering requirement applies only to the input side; output pins are checked
            // with rendered false.
            if (bOutputNeeded && !FilterOffers(filter, true, clsOutMaj, clsOutSub, false)) continue;
            entries.emplace_back(filter.clsid, FilterRecords::Widen(filter.name));
        }
        // An empty list still gives an enumerator; the collected entries are moved into it.
        return RegFilterEnumerator::Create(std::move(entries), 0, IID_IEnumRegFilters,
                                           reinterpret_cast<void**>(ppEnum));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
