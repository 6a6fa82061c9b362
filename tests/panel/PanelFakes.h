// Test doubles for the panel: a filter that answers IMediaParams (and, optionally,
// IParamUiCallback) and records every call it receives, in order, in a journal that
// several fakes may share.
#pragma once

#include "effect/ParamTable.h"
#include "platform/com.h"
#include "platform/hostext.h"
#include "platform/medparam.h"
#include "platform/proppage.h"

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace corvane {

// One call into a fake, as the panel made it.
struct PanelCall {
    std::string what;  // "begin", "values", "end", "get", "release", "query-params"
    DWORD index;
    float value;

    bool operator==(const PanelCall& other) const
    {
        return what == other.what && index == other.index && value == other.value;
    }
};

inline std::ostream& operator<<(std::ostream& out, const PanelCall& call)
{
    return out << "{" << call.what << " " << call.index << " " << call.value << "}";
}

// Values start at the parameters' display values after creation: bypass off, gains
// 10, pans 40 and 10, both links on. OnValuesChanged sets the values it is given, as
// the filter's own callback does. The test owns the first reference.
class FakeFilter final : public IMediaParams, public IParamUiCallback {
public:
    explicit FakeFilter(std::vector<PanelCall>* journal = nullptr, bool answersCallback = true)
        : journal(journal ? journal : &ownJournal), answersCallback(answersCallback)
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IMediaParams)) {
            if (IsEqualGUID(riid, IID_IMediaParams)) Log("query-params");
            *ppv = static_cast<IMediaParams*>(this);
        } else if (IsEqualGUID(riid, IID_IParamUiCallback) && answersCallback) {
            *ppv = static_cast<IParamUiCallback*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        Log("release");
        return --references;
    }

    HRESULT STDMETHODCALLTYPE GetParam(DWORD index, MP_DATA* value) override
    {
        if (logReads) Log("get", index);
        if (!value) return E_POINTER;
        if (index >= values.size() || failingReads) return E_INVALIDARG;
        *value = values[index];
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetParam(DWORD index, MP_DATA value) override
    {
        if (index >= values.size()) return E_INVALIDARG;
        values[index] = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddEnvelope(DWORD, DWORD, MP_ENVELOPE_SEGMENT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FlushEnvelope(DWORD, REFERENCE_TIME, REFERENCE_TIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTimeFormat(GUID, MP_TIMEDATA) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE OnCaptureBegin(DWORD* indices, DWORD count) override
    {
        for (DWORD i = 0; i < count; ++i) Log("begin", indices[i]);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnValuesChanged(DWORD* indices, DWORD count, float* newValues) override
    {
        for (DWORD i = 0; i < count; ++i) {
            Log("values", indices[i], newValues[i]);
            SetParam(indices[i], newValues[i]);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnCaptureEnd(DWORD* indices, DWORD count) override
    {
        for (DWORD i = 0; i < count; ++i) Log("end", indices[i]);
        return S_OK;
    }

    // The object's IUnknown, as a host hands it to a page.
    IUnknown* Unknown() { return static_cast<IMediaParams*>(this); }

    // The edits the panel reported (capture and value calls only).
    std::vector<PanelCall> Edits() const
    {
        std::vector<PanelCall> edits;
        for (const PanelCall& call : *journal)
            if (call.what == "begin" || call.what == "values" || call.what == "end") edits.push_back(call);
        return edits;
    }

    // Every slot starts at its row's neutral display value.
    static std::array<float, paramSlotCount> NeutralValues()
    {
        std::array<float, paramSlotCount> neutral{};
        for (DWORD slot = 0; slot < paramSlotCount; ++slot) neutral[slot] = ParamTableRow(slot).info.mpdNeutralValue;
        return neutral;
    }

    std::array<float, paramSlotCount> values = NeutralValues();
    ULONG references = 1;
    bool logReads = false;
    bool failingReads = false;
    std::vector<PanelCall>* journal;

private:
    void Log(const char* what, DWORD index = 0, float value = 0.0f) { journal->push_back({what, index, value}); }

    std::vector<PanelCall> ownJournal;
    bool answersCallback;
};

// An object that answers nothing but IUnknown, like a host's own object in the array.
class PlainObject final : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualGUID(riid, IID_IUnknown)) return E_NOINTERFACE;
        AddRef();
        *ppv = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

    ULONG references = 1;
};

// A property frame's site that counts the status changes it hears of.
class FakePageSite final : public IPropertyPageSite {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IPropertyPageSite)) return E_NOINTERFACE;
        AddRef();
        *ppv = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD flags) override
    {
        statusChanges.push_back(flags);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLocaleID(LCID* locale) override
    {
        if (!locale) return E_POINTER;
        *locale = 0x0409;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** container) override
    {
        if (!container) return E_POINTER;
        *container = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

    ULONG references = 1;
    std::vector<DWORD> statusChanges;
};

}  // namespace corvane
