// An IFilterMapper for tests: records every call with its arguments and answers from a table.
#pragma once

#include "platform/dshow.h"

#include <map>
#include <string>
#include <vector>

namespace corvane {

// Lives on the test's stack: AddRef and Release only count (from 0).
class FakeFilterMapper : public IFilterMapper {
public:
    FakeFilterMapper() = default;
    virtual ~FakeFilterMapper() = default;

    LONG References() const { return references; }

    // The answer of each method by name ("UnregisterFilter", "RegisterFilter",
    // "RegisterPin", "RegisterPinType"); S_OK for a method not listed.
    std::map<std::string, HRESULT> results;
    // One line per call: the method name and its arguments, names in ASCII and
    // identifiers as the first field of the GUID in hexadecimal.
    std::vector<std::string> calls;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE RegisterFilter(CLSID clsid, LPCWSTR Name, DWORD dwMerit) override;
    HRESULT STDMETHODCALLTYPE RegisterFilterInstance(CLSID clsid, LPCWSTR Name, CLSID* MRId) override;
    HRESULT STDMETHODCALLTYPE RegisterPin(CLSID Filter, LPCWSTR Name, BOOL bRendered, BOOL bOutput, BOOL bZero,
                                          BOOL bMany, CLSID ConnectsToFilter, LPCWSTR ConnectsToPin) override;
    HRESULT STDMETHODCALLTYPE RegisterPinType(CLSID clsFilter, LPCWSTR strName, CLSID clsMajorType,
                                              CLSID clsSubType) override;
    HRESULT STDMETHODCALLTYPE UnregisterFilter(CLSID Filter) override;
    HRESULT STDMETHODCALLTYPE UnregisterFilterInstance(CLSID MRId) override;
    HRESULT STDMETHODCALLTYPE UnregisterPin(CLSID Filter, LPCWSTR Name) override;
    HRESULT STDMETHODCALLTYPE EnumMatchingFilters(IEnumRegFilters** ppEnum, DWORD dwMerit, BOOL bInputNeeded,
                                                  CLSID clsInMaj, CLSID clsInSub, BOOL bRender, BOOL bOututNeeded,
                                                  CLSID clsOutMaj, CLSID clsOutSub) override;

private:
    HRESULT Answer(const std::string& method) const;

    LONG references = 0;
};

}  // namespace corvane
