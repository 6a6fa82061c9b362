// The native filter mapper (CLSID_FilterMapper2): whole filter registrations,
// written to and removed from the registry store in one step each.
#pragma once

#include "posix/AggregatableObject.h"
#include "posix/dshow.h"

// Any thread: the object holds no state besides its count; every call is one
// atomic update of the store.
class FilterMapper2 final : public AggregatableObject, public IFilterMapper2 {
public:
    // The creation function of the built-in class table (aggregatable).
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

    explicit FilterMapper2(IUnknown* outer) : AggregatableObject(outer) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Owner()->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Owner()->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Owner()->Release(); }

    // Categories are not kept by this mapper: E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE CreateCategory(REFCLSID clsidCategory, DWORD dwCategoryMerit,
                                             LPCWSTR Description) override;
    // Removes the record of the category (the legacy filter category when null) and the
    // instance (the filter's identifier when null); 0x80070002 when there is none.
    HRESULT STDMETHODCALLTYPE UnregisterFilter(const CLSID* pclsidCategory, LPCOLESTR szInstance,
                                               REFCLSID Filter) override;
    // Writes the filter with the pins and media types of a version 1 or 2 REGFILTER2,
    // replacing an earlier record. Monikers are not made: a non-null ppMoniker gives
    // E_NOTIMPL with *ppMoniker cleared and nothing written.
    HRESULT STDMETHODCALLTYPE RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name, IMoniker** ppMoniker,
                                             const CLSID* pclsidCategory, LPCOLESTR szInstance,
                                             const REGFILTER2* prf2) override;
    // Not offered (no monikers here): E_NOTIMPL, *ppEnum cleared. IFilterMapper lists filters.
    HRESULT STDMETHODCALLTYPE EnumMatchingFilters(IEnumMoniker** ppEnum, DWORD dwFlags, BOOL bExactMatch, DWORD dwMerit,
                                                  BOOL bInputNeeded, DWORD cInputTypes, const GUID* pInputTypes,
                                                  const REGPINMEDIUM* pMedIn, const CLSID* pPinCategoryIn, BOOL bRender,
                                                  BOOL bOutputNeeded, DWORD cOutputTypes, const GUID* pOutputTypes,
                                                  const REGPINMEDIUM* pMedOut, const CLSID* pPinCategoryOut) override;

private:
    void* FindInterface(REFIID iid) override;
};
