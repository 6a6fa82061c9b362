// The plug-in's DirectShow filter: one COM identity made of the cross-feed processor,
// the in-place transform filter, the property-page and settings interfaces.
#pragma once

#include "base/InPlaceTransformFilter.h"
#include "base/PersistStreamBase.h"
#include "platform/dshow.h"
#include "plugin/CrossFeedProcessor.h"
#include "resources/ClassIds.h"

namespace corvane {

// The filter's two pins, "Input" and "Output", are the in-place transform's.
using CrossFeedInputPin = InPlaceInputPin;
using CrossFeedOutputPin = InPlaceOutputPin;

// Renders the stream in place through the cross-feed processor it is built on, and
// presents its automation object's four interfaces as its own. The locks, pins and
// state changes are the in-place transform's (see InPlaceTransformFilter.h).
class CrossFeedFilter : public CrossFeedProcessor,
                        public InPlaceTransformFilter,
                        public ISpecifyPropertyPages,
                        public IDispatch,
                        public PersistStreamBase {
public:
    // Created with a reference count of 0. A failure of a part is written into
    // result (which the caller initialises); later steps are then skipped and the
    // caller destroys the object.
    CrossFeedFilter(IUnknown* outer, HRESULT* result);
    ~CrossFeedFilter() override;

    // Any thread. IDispatch, ISpecifyPropertyPages, IPersistStream, then the four
    // automation interfaces while the automation object exists, then FilterBase's.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // The description the filter mapper records for this filter.
    const FilterRegistration* SetupData() override;
    static const FilterRegistration& Registration();

    // IUnknown of every interface: forwarded to the controlling unknown.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IPersist (through IBaseFilter and IPersistStream). Any thread.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* classId) override;

    // ISpecifyPropertyPages. UI thread: one page, the editor panel (task memory for the caller).
    HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;

    // IDispatch, answered only so that the panel framework can hand the filter to the
    // page: every method is E_NOTIMPL and touches no argument.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

    // Settings data after the stream header: the processor's, under the filter lock,
    // written in the format this build writes and read in the format the header names.
    // Host threads (IPersistStream Load and Save).
    int FormatVersion() override;
    int DataSizeMax() override;
    HRESULT WriteData(IStream* stream) override;
    HRESULT ReadData(IStream* stream) override;

    // The format rules the pins ask. Control thread.
    // Audio, not temporally compressed, a full WAVEFORMATEX of the sample kind the
    // processor renders (RendersSampleKind) in one or two channels, a block
    // alignment that matches the channels and sample size, and a rate that gives at
    // least one frame per automation step; then the processor's verdict.
    HRESULT CheckPinType(PIN_DIRECTION direction, const AM_MEDIA_TYPE* type) override;

    using CrossFeedProcessor::InputFormat;
    using CrossFeedProcessor::Lock;
    using CrossFeedProcessor::OutputFormat;

private:
    // Gives the automation object the input rate.
    void FormatStored(PIN_DIRECTION direction) override;
};

// The creation function of the class factory: a new filter aggregated by outer (or
// not), as its non-delegating IUnknown, with any construction failure in *result.
// Null, with *result untouched, when the memory runs out. A null result is allowed:
// a filter that then fails to construct is destroyed and null returned.
IUnknown* CreateCrossFeedFilter(IUnknown* outer, HRESULT* result);

}  // namespace corvane
