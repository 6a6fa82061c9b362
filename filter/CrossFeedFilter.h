// The plug-in's DirectShow filter: one COM identity made of the cross-feed processor,
// the generic filter, the property-page and settings interfaces, and its two pins.
#pragma once

#include "engine/CrossFeedProcessor.h"
#include "engine/PersistStreamBase.h"
#include "filter/CrossFeedInputPin.h"
#include "filter/CrossFeedOutputPin.h"
#include "filter/FilterBase.h"
#include "filter/SampleRenderer.h"
#include "platform/dshow.h"

// {D279BAC6-EC61-4130-ABA4-23D774846F60}
extern const CLSID CLSID_CrossFeedFilter;

// Renders the stream in place through the cross-feed processor it is built on, and
// presents its automation object's four interfaces as its own. The processor's
// recursive lock is the filter lock: the filter base, both pins, media-type changes,
// rendering and the settings hooks take it. The renderer's streaming lock orders
// samples, end of stream, flushes, segments and Stop; SampleRenderer.h gives the
// order of the two.
class CrossFeedFilter : public CrossFeedProcessor,
                        public FilterBase,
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

    // Two pins: 0 the input, 1 the output.
    int PinCount() override;
    PinBase* PinAt(int index) override;
    // The description the filter mapper records for this filter.
    const FilterRegistration* SetupData() override;
    static const FilterRegistration& Registration();

    // IUnknown of every interface: forwarded to the controlling unknown.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IPersist (through IBaseFilter and IPersistStream). Any thread.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* classId) override;

    // IMediaFilter. Control thread, filter lock held for the whole call. Stop first
    // waits for the sample in progress (the streaming lock); Pause and Run never wait
    // for it, and pass the end of stream an unconnected input owes downstream only
    // after giving up the filter lock.
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;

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

    // Settings data after the stream header: the processor's, under the filter lock.
    // Host threads (IPersistStream Load and Save).
    int DataSizeMax() override;
    HRESULT WriteData(IStream* stream) override;
    HRESULT ReadData(IStream* stream) override;

    // The format rules the pins ask. Control thread.
    // Audio, not temporally compressed, a full WAVEFORMATEX of 16-bit PCM or 32-bit
    // float in one or two channels, a block alignment that matches the channels and
    // sample size, and a rate that gives at least one frame per automation step;
    // then the processor's verdict.
    HRESULT CheckPinType(PIN_DIRECTION direction, const AM_MEDIA_TYPE* type);
    // Both types by CheckPinType, equal rates, no stereo input into a mono output,
    // then the processor's verdict on the pair.
    HRESULT CheckTypePair(const AM_MEDIA_TYPE* input, const AM_MEDIA_TYPE* output);
    // With the filter lock: stores the type's format for its direction and gives the
    // automation object the input rate. Nothing is stored for a refused type.
    HRESULT SetPinType(PIN_DIRECTION direction, const AM_MEDIA_TYPE* type);

    using CrossFeedProcessor::Lock;
    CrossFeedInputPin& InputPin() { return inputPin; }
    CrossFeedOutputPin& OutputPin() { return outputPin; }
    SampleRenderer& Renderer() { return renderer; }
    // The automation object (not counted for the caller), or null.
    ParamAutomation* Automation() const { return ParamSource(); }
    // The frame number of the next input sample.
    LONGLONG SamplePosition() const { return renderer.Position(); }

private:
    // Runs change under the filter lock, then passes on the ends of stream it owed.
    template <typename Change>
    HRESULT ChangeState(Change change);

    CrossFeedInputPin inputPin;
    CrossFeedOutputPin outputPin;
    SampleRenderer renderer;  // holds samplePosition and the streaming lock
    // Guarded by the filter lock: how deep the state changes on this thread are
    // nested, and the ends of stream owed downstream when the outermost one ends.
    int stateChanges = 0;
    int endOfStreamsOwed = 0;
};

// The creation function of the class factory: a new filter aggregated by outer (or
// not), as its non-delegating IUnknown, with any construction failure in *result.
// Null, with *result untouched, when the memory runs out. A null result is allowed:
// a filter that then fails to construct is destroyed and null returned.
IUnknown* CreateCrossFeedFilter(IUnknown* outer, HRESULT* result);
