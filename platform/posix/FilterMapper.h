// The native older filter mapper (CLSID_FilterMapper): filters, their pins and the
// pins' media types registered step by step into the registry store.
#pragma once

#include "posix/AggregatableObject.h"
#include "posix/dshow.h"

// Any thread: the object holds no state besides its count; every call is one
// atomic update or read of the store.
class FilterMapper final : public AggregatableObject, public IFilterMapper {
public:
    // The creation function of the built-in class table (aggregatable).
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

    explicit FilterMapper(IUnknown* outer) : AggregatableObject(outer) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Owner()->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Owner()->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Owner()->Release(); }

    // Creates the filter's record, or renames it and changes its merit keeping its pins.
    HRESULT STDMETHODCALLTYPE RegisterFilter(CLSID clsid, LPCWSTR Name, DWORD dwMerit) override;
    // Not kept by this mapper: E_NOTIMPL, *MRId cleared.
    HRESULT STDMETHODCALLTYPE RegisterFilterInstance(CLSID clsid, LPCWSTR Name, CLSID* MRId) override;
    // Adds a pin (replacing one of the same name) to a registered filter; 0x80070002 when
    // the filter is not registered, E_INVALIDARG for a name no key can have.
    HRESULT STDMETHODCALLTYPE RegisterPin(CLSID Filter, LPCWSTR Name, BOOL bRendered, BOOL bOutput, BOOL bZero,
                                          BOOL bMany, CLSID ConnectsToFilter, LPCWSTR ConnectsToPin) override;
    // Adds a media type to a registered pin; 0x80070002 when filter or pin is not registered.
    HRESULT STDMETHODCALLTYPE RegisterPinType(CLSID clsFilter, LPCWSTR strName, CLSID clsMajorType,
                                              CLSID clsSubType) override;
    // Removes the record with its pins; 0x80070002 when there is none.
    HRESULT STDMETHODCALLTYPE UnregisterFilter(CLSID Filter) override;
    HRESULT STDMETHODCALLTYPE UnregisterFilterInstance(CLSID MRId) override;
    HRESULT STDMETHODCALLTYPE UnregisterPin(CLSID Filter, LPCWSTR Name) override;
    // Lists the filters with at least dwMerit whose pins offer what is asked: with
    // bInputNeeded an input pin of type clsInMaj/clsInSub (one that renders when bRender
    // is set too), with bOutputNeeded an output pin of type clsOutMaj/clsOutSub. GUID_NULL,
    // asked or registered, matches any type.
    HRESULT STDMETHODCALLTYPE EnumMatchingFilters(IEnumRegFilters** ppEnum, DWORD dwMerit, BOOL bInputNeeded,
                                                  CLSID clsInMaj, CLSID clsInSub, BOOL bRender, BOOL bOutputNeeded,
                                                  CLSID clsOutMaj, CLSID clsOutSub) override;

private:
    void* FindInterface(REFIID iid) override;
};
