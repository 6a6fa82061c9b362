// The native filter mapper (CLSID_FilterMapper2).
#include "posix/FilterMapper2.h"

#include <new>
#include <string>

#include "posix/FilterRecords.h"

namespace {

// Returns a reference to the CLSID pointed to, or to GUID_NULL for a null pointer, which the type
// matching treats as any type.
const CLSID& OrNull(const CLSID* id) { return id != nullptr ? *id : GUID_NULL; }

// Copies a pin's media types; E_POINTER when a count promises types that are not there.
HRESULT ReadTypes(UINT count, const REGPINTYPES* types, PinRecord& pin)
{
    if (count > 0 && types == nullptr) return E_POINTER;
    // A count of zero with a null table is accepted; each null major or minor pointer is stored as
    // GUID_NULL.
    for (UINT i = 0; i < count; ++i)
        pin.types.emplace_back(OrNull(types[i].clsMajorType), OrNull(types[i].clsMinorType));
    return S_OK;
}

// Pins without a name of their own are called "Pin 1", "Pin 2", ... in table order.
std::string PinName(const WCHAR* name, ULONG index)
{
    std::string text = FilterRecords::Narrow(name);
    // Narrow gives an empty string for null as well as for an empty name, so both fall back: index
    // 0 becomes "Pin 1", index 2 becomes "Pin 3".
    return text.empty() ? "Pin " + std::to_string(index + 1) : text;
}

HRESULT ReadPins(const REGFILTER2& filter, FilterRecord& record)
{
    // Version 1 tables carry names and connection targets, and version 2 tables carry flag bits;
    // any other version is refused before a pin is read.
    if (filter.dwVersion == 1) {
        if (filter.cPins > 0 && filter.rgPins == nullptr) return E_POINTER;
        for (ULONG i = 0; i < filter.cPins; ++i) {
            const REGFILTERPINS& source = filter.rgPins[i];
            PinRecord pin;
            pin.name = PinName(source.strName, i);
            pin.rendered = source.bRendered != FALSE;
            pin.output = source.bOutput != FALSE;
            pin.zero = source.bZero != FALSE;
            pin.many = source.bMany != FALSE;
            pin.connectsToFilter = OrNull(source.clsConnectsToFilter);
            pin.connectsToPin = FilterRecords::Narrow(source.strConnectsToPin);
            HRESULT hr = ReadTypes(source.nMediaTypes, source.lpMediaType, pin);
            if (FAILED(hr)) return hr;
            record.pins.push_back(std::move(pin));
        }
    } else if (filter.dwVersion == 2) {
        if (filter.cPins2 > 0 && filter.rgPins2 == nullptr) return E_POINTER;
        for (ULONG i = 0; i < filter.cPins2; ++i) {
            const REGFILTERPINS2& source = filter.rgPins2[i];
            PinRecord pin;
            // Version 2 pins have no name here, so each gets its table-order name, and their
            // connection fields keep PinRecord's initial values.
            pin.name = PinName(nullptr, i);
            pin.rendered = (source.dwFlags & REG_PINFLAG_B_RENDERER) != 0;
            pin.output = (source.dwFlags & REG_PINFLAG_B_OUTPUT) != 0;
            pin.zero = (source.dwFlags & REG_PINFLAG_B_ZERO) != 0;
            pin.many = (source.dwFlags & REG_PINFLAG_B_MANY) != 0;
            HRESULT hr = ReadTypes(source.nMediaTypes, source.lpMediaType, pin);
            if (FAILED(hr)) return hr;
            record.pins.push_back(std::move(pin));
        }
    } else {
        return E_INVALIDARG;
    }
    // Names are checked once all pins are built, so one bad name rejects the whole registration
    // with nothing written. Duplicate names pass: when the record is written, a later pin of the
    // same name replaces the earlier one.
    for (const PinRecord& pin : record.pins)
        if (!FilterRecords::ValidKeyName(pin.name)) return E_INVALIDARG;
    return S_OK;
}

// The key name of a registration: the instance name given, else the filter's identifier.
HRESULT InstanceName(LPCOLESTR instance, REFCLSID filter, std::string& name)
{
    // An explicit instance is used as given; without one, the key is the 38-character braced
    // CLSID. Either way it becomes a key, hence the check.
    name = instance != nullptr ? FilterRecords::Narrow(instance) : FilterRecords::Format(filter);
    return FilterRecords::ValidKeyName(name) ? S_OK : E_INVALIDARG;
}

}  // namespace

HRESULT FilterMapper2::Create(IUnknown* outer, REFIID iid, void** out)
{
    return AggregatableObject::Create<FilterMapper2>(outer, iid, out);
}

void* FilterMapper2::FindInterface(REFIID iid)
{
    return IsEqualGUID(iid, IID_IFilterMapper2) ? static_cast<IFilterMapper2*>(this) : nullptr;
}

HRESULT FilterMapper2::CreateCategory(REFCLSID, DWORD, LPCWSTR) { return E_NOTIMPL; }

HRESULT FilterMapper2::UnregisterFilter(const CLSID* pclsidCategory, LPCOLESTR szInstance, REFCLSID Filter)
{
    try {
        std::string instance;
        HRESULT hr = InstanceName(szInstance, Filter, instance);
        if (FAILED(hr)) return hr;
        // A null category means the legacy filter category, as in RegisterFilter, so the same
        // arguments to both address the same record.
        return FilterRecords::Remove(pclsidCategory != nullptr ? *pclsidCategory : CLSID_LegacyAmFilterCategory,
                                     instance);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT FilterMapper2::RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name, IMoniker** ppMoniker,
                                      const CLSID* pclsidCategory, LPCOLESTR szInstance, const REGFILTER2* prf2)
{
    // This is checked before Name and prf2, so a non-null ppMoniker gives E_NOTIMPL even when they
    // are null.
    if (ppMoniker != nullptr) {
        *ppMoniker = nullptr;
        return E_NOTIMPL;
    }
    if (Name == nullptr || prf2 == nullptr) return E_POINTER;
    try {
        FilterRecord record;
        record.clsid = clsidFilter;
        record.name = FilterRecords::Narrow(Name);
        record.merit = prf2->dwMerit;
        // Pins and the instance name are all validated before Write, so any failure returns
        // without touching the store.
        HRESULT hr = ReadPins(*prf2, record);
        if (FAILED(hr)) return hr;
        std::string instance;
        hr = InstanceName(szInstance, clsidFilter, instance);
        if (FAILED(hr)) return hr;
        // Write first drops an existing record under this key, so pins from an earlier
        // registration do not survive.
        return FilterRecords::Write(pclsidCategory != nullptr ? *pclsidCategory : CLSID_LegacyAmFilterCategory,
                                    instance, record);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT FilterMapper2::EnumMatchingFilters(IEnumMoniker** ppEnum, DWORD, BOOL, DWORD, BOOL, DWORD, const GUID*,
                                           const REGPINMEDIUM*, const CLSID*, BOOL, BOOL, DWORD, const GUID*,
                                           const REGPINMEDIUM*, const CLSID*)
{
    if (ppEnum == nullptr) return E_POINTER;
    *ppEnum = nullptr;
    return E_NOTIMPL;
}
