// The list IFilterMapper::EnumMatchingFilters hands out.
#include "posix/RegFilterEnumerator.h"

#include <cstring>

HRESULT RegFilterEnumerator::Create(Entries entries, std::size_t position, REFIID iid, void** out)
{
    try {
        // The enumerator is always made unaggregated; a bad_alloc from copying the entries or
        // creating the object becomes E_OUTOFMEMORY.
        return AggregatableObject::Create<RegFilterEnumerator>(nullptr, iid, out, std::move(entries), position);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

RegFilterEnumerator::RegFilterEnumerator(IUnknown* outer, Entries entries, std::size_t position)
    : AggregatableObject(outer), entries(std::move(entries)), position(position)
{
}

void* RegFilterEnumerator::FindInterface(REFIID iid)
{
    return IsEqualGUID(iid, IID_IEnumRegFilters) ? static_cast<IEnumRegFilters*>(this) : nullptr;
}

HRESULT RegFilterEnumerator::Next(ULONG cFilters, REGFILTER** apRegFilter, ULONG* pcFetched)
{
    if (apRegFilter == nullptr || (pcFetched == nullptr && cFilters != 1)) return E_POINTER;
    ULONG fetched = 0;
    while (fetched < cFilters && position + fetched < entries.size()) {
        const auto& entry = entries[position + fetched];
        // Counts the terminating NUL, so a five-character name takes six WCHARs.
        const std::size_t nameBytes = (entry.second.size() + 1) * sizeof(WCHAR);
        // The record and its name share one block, so the caller's single CoTaskMemFree releases
        // both.
        auto* block = static_cast<unsigned char*>(CoTaskMemAlloc(sizeof(REGFILTER) + nameBytes));
        if (block == nullptr) {
            // Nothing is handed out, and the position stays, when a record cannot be made.
            for (ULONG i = 0; i < fetched; ++i) {
                CoTaskMemFree(apRegFilter[i]);
                apRegFilter[i] = nullptr;
            }
            if (pcFetched != nullptr) *pcFetched = 0;
            return E_OUTOFMEMORY;
        }
        auto* record = reinterpret_cast<REGFILTER*>(block);
        record->Clsid = entry.first;
        record->Name = reinterpret_cast<LPWSTR>(block + sizeof(REGFILTER));
        std::memcpy(record->Name, entry.second.c_str(), nameBytes);
        apRegFilter[fetched++] = record;
    }
    position += fetched;
    if (pcFetched != nullptr) *pcFetched = fetched;
    // S_FALSE when the list ran out early; for example, asking for 3 with 2 left fetches 2.
    return fetched == cFilters ? S_OK : S_FALSE;
}

HRESULT RegFilterEnumerator::Skip(ULONG cFilters)
{
    std::size_t left = entries.size() - position;
    if (cFilters > left) {
        // Skipping past the end leaves the position at the end and reports S_FALSE; skipping
        // exactly the rest is S_OK.
        position = entries.size();
        return S_FALSE;
    }
    position += cFilters;
    return S_OK;
}

HRESULT RegFilterEnumerator::Reset()
{
    position = 0;
    return S_OK;
}

HRESULT RegFilterEnumerator::Clone(IEnumRegFilters** ppEnum)
{
    if (ppEnum == nullptr) return E_POINTER;
    *ppEnum = nullptr;
    // The clone gets its own copy of the entries and starts at the same position, then moves
    // independently of this one.
    return Create(entries, position, IID_IEnumRegFilters, reinterpret_cast<void**>(ppEnum));
}
