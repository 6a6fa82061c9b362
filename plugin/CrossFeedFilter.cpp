// The plug-in's DirectShow filter: one COM identity made of the cross-feed processor,
// the in-place transform filter, the property-page and settings interfaces.
#include "plugin/CrossFeedFilter.h"

#include "automation/ParamAutomation.h"
#include "effect/SettingsImage.h"

#include <new>

namespace corvane {

namespace {

// These are writable arrays because the pin record's name fields take a non-const wide pointer.
WCHAR inputPinName[] = PLATFORM_WIDE("Input");
WCHAR outputPinName[] = PLATFORM_WIDE("Output");

// Both pins take any audio: MEDIASUBTYPE_NULL is the all-zero identifier.
const REGPINTYPES anyAudio[] = {{&MEDIATYPE_Audio, &GUID_NULL}};

// The fields in order are name, rendered, output, zero allowed, many allowed, connects-to filter,
// connects-to pin, type count and types. Only the output flag differs between the rows, and each
// row names the other pin.
const REGFILTERPINS registeredPins[] = {
    {inputPinName, FALSE, FALSE, FALSE, FALSE, &GUID_NULL, outputPinName, 1, anyAudio},
    {outputPinName, FALSE, TRUE, FALSE, FALSE, &GUID_NULL, inputPinName, 1, anyAudio},
};

// There are two pin rows. With MERIT_DO_NOT_USE the graph builder never inserts the filter on its
// own, so a host must add it explicitly.
const FilterRegistration registration = {
    &CLSID_CrossFeedFilter, PLATFORM_WIDE("Brivo Plug-In"), MERIT_DO_NOT_USE, 2, registeredPins,
};

}  // namespace

// Bases are built in declaration order, so the processor already exists when the transform filter
// receives it as *this.
CrossFeedFilter::CrossFeedFilter(IUnknown* outer, HRESULT* result)
    : CrossFeedProcessor(), InPlaceTransformFilter(outer, CLSID_CrossFeedFilter, *this, result), PersistStreamBase()
{
    // Each step runs only while *result still shows success, so the first failure is the one left
    // in *result.
    if (SUCCEEDED(*result)) {
        ParamAutomation* automation = nullptr;
        *result = CreateParamAutomation(&automation, static_cast<IBaseFilter*>(this));
        SetParamSource(automation);
    }
    if (SUCCEEDED(*result)) *result = Init();
}

// The processor's pointer is cleared first, then the one reference held since construction is
// dropped; a source that was never set is skipped.
CrossFeedFilter::~CrossFeedFilter()
{
    ParamAutomation* automation = ParamSource();
    SetParamSource(nullptr);
    if (automation != nullptr) automation->Release();
}

HRESULT STDMETHODCALLTYPE CrossFeedFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, IID_IDispatch)) return GetInterface(static_cast<IDispatch*>(this), ppv);
    if (IsEqualGUID(riid, IID_ISpecifyPropertyPages))
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    // The cast picks the PersistStreamBase subobject, because several bases share IUnknown's
    // methods.
    if (IsEqualGUID(riid, IID_IPersistStream)) return GetInterface(static_cast<PersistStreamBase*>(this), ppv);
    // These four are served only while the automation object exists; otherwise the request falls
    // through to FilterBase.
    if (ParamAutomation* automation = ParamSource()) {
        if (IsEqualGUID(riid, IID_IMediaParams)) return GetInterface(static_cast<IMediaParams*>(automation), ppv);
        if (IsEqualGUID(riid, IID_IMediaParamInfo)) return GetInterface(static_cast<IMediaParamInfo*>(automation), ppv);
        if (IsEqualGUID(riid, IID_ISetParamUiCallback))
            return GetInterface(static_cast<ISetParamUiCallback*>(automation), ppv);
        if (IsEqualGUID(riid, IID_IParamUiCallback))
            return GetInterface(static_cast<IParamUiCallback*>(automation), ppv);
    }
    return FilterBase::NonDelegatingQueryInterface(riid, ppv);
}

const FilterRegistration* CrossFeedFilter::SetupData() { return &registration; }

// This returns the same record as SetupData, but needs no object, so the class table row can name
// it.
const FilterRegistration& CrossFeedFilter::Registration() { return registration; }

HRESULT STDMETHODCALLTYPE CrossFeedFilter::QueryInterface(REFIID riid, void** ppv)
{
    return Owner()->QueryInterface(riid, ppv);
}

ULONG STDMETHODCALLTYPE CrossFeedFilter::AddRef() { return Owner()->AddRef(); }

ULONG STDMETHODCALLTYPE CrossFeedFilter::Release() { return Owner()->Release(); }

HRESULT STDMETHODCALLTYPE CrossFeedFilter::GetClassID(CLSID* classId)
{
    if (classId == nullptr) return E_POINTER;
    *classId = CLSID_CrossFeedFilter;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CrossFeedFilter::GetPages(CAUUID* pages)
{
    if (pages == nullptr) return E_POINTER;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    // A caller that reads the list without looking at the result finds it empty.
    pages->cElems = pages->pElems != nullptr ? 1 : 0;
    if (pages->pElems == nullptr) return E_OUTOFMEMORY;
    pages->pElems[0] = CLSID_BrivoPropPage;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CrossFeedFilter::GetTypeInfoCount(UINT* /*count*/) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CrossFeedFilter::GetTypeInfo(UINT /*index*/, LCID /*locale*/, ITypeInfo** /*info*/)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CrossFeedFilter::GetIDsOfNames(REFIID /*riid*/, LPOLESTR* /*names*/, UINT /*count*/,
                                                         LCID /*locale*/, DISPID* /*ids*/)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CrossFeedFilter::Invoke(DISPID /*member*/, REFIID /*riid*/, LCID /*locale*/, WORD /*flags*/,
                                                  DISPPARAMS* /*parameters*/, VARIANT* /*result*/,
                                                  EXCEPINFO* /*exception*/, UINT* /*argumentError*/)
{
    return E_NOTIMPL;
}

// Data is always written in this build's format; ReadData accepts whatever version the stream
// header recorded.
int CrossFeedFilter::FormatVersion() { return settingsVersion; }

int CrossFeedFilter::DataSizeMax() { return SettingsSizeMax(); }

HRESULT CrossFeedFilter::WriteData(IStream* stream)
{
    // This takes the same lock the streaming thread holds during Process, so saving or loading
    // cannot change parameters in the middle of a piece.
    CritSecLock hold(Lock());
    return WriteSettings(stream);
}

HRESULT CrossFeedFilter::ReadData(IStream* stream)
{
    CritSecLock hold(Lock());
    return ReadSettings(stream, StoredFormatVersion());
}

HRESULT CrossFeedFilter::CheckPinType(PIN_DIRECTION direction, const AM_MEDIA_TYPE* type)
{
    if (type == nullptr) return E_POINTER;
    if (!IsEqualGUID(type->majortype, MEDIATYPE_Audio)) return VFW_E_TYPE_NOT_ACCEPTED;
    if (type->bTemporalCompression) return VFW_E_TYPE_NOT_ACCEPTED;
    // The size is checked before WaveFormatOf reads pbFormat, so a short format block is never
    // read.
    if (type->cbFormat < sizeof(WAVEFORMATEX) || type->pbFormat == nullptr) return VFW_E_TYPE_NOT_ACCEPTED;
    const WAVEFORMATEX format = WaveFormatOf(*type);
    if (!RendersSampleKind(format)) return VFW_E_TYPE_NOT_ACCEPTED;
    // Only one or two channels pass. With 32-bit samples, the alignment test then demands 4 bytes
    // for mono and 8 for stereo; a stereo type declaring 16 is refused.
    if (format.nChannels != 1 && format.nChannels != 2) return VFW_E_TYPE_NOT_ACCEPTED;
    // Rendering counts frames by the block alignment and the processor reads two
    // packed samples per frame, so any other alignment would misread the buffer.
    if (format.nBlockAlign != format.nChannels * format.wBitsPerSample / 8) return VFW_E_TYPE_NOT_ACCEPTED;
    if (format.nSamplesPerSec < ParamAutomation::lowestRate) return VFW_E_TYPE_NOT_ACCEPTED;
    return direction == PINDIR_INPUT ? CheckInputFormat(&format) : CheckOutputFormat(&format);
}

// The input rate is sent whichever pin stored its format.
void CrossFeedFilter::FormatStored(PIN_DIRECTION)
{
    if (ParamAutomation* automation = ParamSource())
        automation->SetSampleRate(static_cast<LONG>(InputFormat()->nSamplesPerSec));
}

IUnknown* CreateCrossFeedFilter(IUnknown* outer, HRESULT* result)
{
    // local stands in for a null result. With a caller's result, local stays S_OK, so a failure is
    // left in *result for the caller to handle.
    HRESULT local = S_OK;
    auto* filter = new (std::nothrow) CrossFeedFilter(outer, result != nullptr ? result : &local);
    // The nothrow new gives null when memory runs out, and *result is then untouched.
    if (filter == nullptr) return nullptr;
    if (FAILED(local)) {
        delete filter;  // nobody could learn of the failure; it never had a reference
        return nullptr;
    }
    // The reference count is still 0 here, so the caller's first AddRef or QueryInterface takes
    // the first reference.
    return filter->NonDelegatingUnknown();
}

}  // namespace corvane
