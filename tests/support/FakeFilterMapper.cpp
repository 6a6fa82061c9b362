// An IFilterMapper for tests.
#include "support/FakeFilterMapper.h"

#include <cstdio>

namespace corvane {

namespace {

// Each UTF-16 unit is narrowed to a char, so "Left" gives "Left" but characters above ASCII lose
// their high bits. A null name prints as "(null)".
std::string Ascii(LPCWSTR text)
{
    std::string out;
    if (text == nullptr) return "(null)";
    for (; *text != 0; ++text) out.push_back(static_cast<char>(*text));
    return out;
}

// Only Data1 is printed, as eight upper-case hex digits padded with zeros (0x1A2B gives
// "00001A2B"). The buffer holds those eight digits plus the terminator.
std::string Id(const CLSID& id)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(id.Data1));
    return text;
}

}  // namespace

// A method with no entry in `results` answers S_OK, so a test scripts only the failures it wants.
HRESULT FakeFilterMapper::Answer(const std::string& method) const
{
    const auto found = results.find(method);
    return found != results.end() ? found->second : S_OK;
}

HRESULT STDMETHODCALLTYPE FakeFilterMapper::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // IUnknown and IFilterMapper give the same pointer, with one counted reference each.
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IFilterMapper)) return E_NOINTERFACE;
    *ppv = static_cast<IFilterMapper*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE FakeFilterMapper::AddRef() { return static_cast<ULONG>(++references); }

ULONG STDMETHODCALLTYPE FakeFilterMapper::Release() { return static_cast<ULONG>(--references); }

// This records a line such as "RegisterFilter 00001A2B Name 512", with the merit in decimal.
HRESULT STDMETHODCALLTYPE FakeFilterMapper::RegisterFilter(CLSID clsid, LPCWSTR Name, DWORD dwMerit)
{
    calls.push_back("RegisterFilter " + Id(clsid) + " " + Ascii(Name) + " " + std::to_string(dwMerit));
    return Answer("RegisterFilter");
}

// The methods that are not implemented return E_NOTIMPL and add no line to `calls`.
HRESULT STDMETHODCALLTYPE FakeFilterMapper::RegisterFilterInstance(CLSID, LPCWSTR, CLSID*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakeFilterMapper::RegisterPin(CLSID Filter, LPCWSTR Name, BOOL bRendered, BOOL bOutput,
                                                        BOOL bZero, BOOL bMany, CLSID ConnectsToFilter,
                                                        LPCWSTR ConnectsToPin)
{
    // The four BOOLs are written with no spaces between them, so FALSE, TRUE, FALSE, FALSE gives
    // "0100". Any other non-zero value prints its own digits.
    calls.push_back("RegisterPin " + Id(Filter) + " " + Ascii(Name) + " " + std::to_string(bRendered) +
                    std::to_string(bOutput) + std::to_string(bZero) + std::to_string(bMany) + " " +
                    Id(ConnectsToFilter) + " " + Ascii(ConnectsToPin));
    return Answer("RegisterPin");
}

HRESULT STDMETHODCALLTYPE FakeFilterMapper::RegisterPinType(CLSID clsFilter, LPCWSTR strName, CLSID clsMajorType,
                                                            CLSID clsSubType)
{
    calls.push_back("RegisterPinType " + Id(clsFilter) + " " + Ascii(strName) + " " + Id(clsMajorType) + " " +
                    Id(clsSubType));
    return Answer("RegisterPinType");
}

// Unregistering records only the Data1 of the filter's identifier.
HRESULT STDMETHODCALLTYPE FakeFilterMapper::UnregisterFilter(CLSID Filter)
{
    calls.push_back("UnregisterFilter " + Id(Filter));
    return Answer("UnregisterFilter");
}

HRESULT STDMETHODCALLTYPE FakeFilterMapper::UnregisterFilterInstance(CLSID) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakeFilterMapper::UnregisterPin(CLSID, LPCWSTR) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakeFilterMapper::EnumMatchingFilters(IEnumRegFilters**, DWORD, BOOL, CLSID, CLSID, BOOL,
                                                                BOOL, CLSID, CLSID)
{
    return E_NOTIMPL;
}

}  // namespace corvane
