// The list IFilterMapper::EnumMatchingFilters hands out: filters as REGFILTER
// records in task memory, one block per filter holding its name too.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "posix/AggregatableObject.h"
#include "posix/dshow.h"

// Any thread, one caller at a time per enumerator (its position is not locked).
class RegFilterEnumerator final : public AggregatableObject, public IEnumRegFilters {
public:
    typedef std::vector<std::pair<CLSID, std::u16string>> Entries;

    // Hands out an enumerator over entries, starting at position, as iid.
    static HRESULT Create(Entries entries, std::size_t position, REFIID iid, void** out);

    RegFilterEnumerator(IUnknown* outer, Entries entries, std::size_t position);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Owner()->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Owner()->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Owner()->Release(); }

    // Each record handed out is the caller's to free with CoTaskMemFree. S_FALSE when
    // fewer than cFilters were left; pcFetched may be null only when asking for one.
    HRESULT STDMETHODCALLTYPE Next(ULONG cFilters, REGFILTER** apRegFilter, ULONG* pcFetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG cFilters) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumRegFilters** ppEnum) override;

private:
    void* FindInterface(REFIID iid) override;

    Entries entries;
    std::size_t position;
};
