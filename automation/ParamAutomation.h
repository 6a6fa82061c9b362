// The automation object: the parameters' descriptions, values and envelopes for
// the host, the panel's edits, and the change points and evaluation for rendering.
#pragma once

#include "automation/ParamEnvelope.h"
#include "effect/ParamTable.h"
#include "platform/hostext.h"
#include "platform/medparam.h"
#include "platform/sync.h"

#include <atomic>
#include <memory>
#include <vector>

namespace corvane {

// One per filter, over a parameter table (the product's, unless a test gives
// another): one envelope per row of the table, and the table's described
// parameters are the ones the host sees. The filter presents its four interfaces
// as its own: every QueryInterface goes to the owner, while AddRef and Release
// count this object.
// The owner holds the first reference and is not counted for it; while any further
// reference exists the object holds one on the owner, so that the owner outlives
// every interface it handed out. It has no lock for the parameters: each envelope
// guards itself. A small lock guards only the host callback pointer.
class ParamAutomation : public IMediaParams,
                        public IMediaParamInfo,
                        public ISetParamUiCallback,
                        public IParamUiCallback {
public:
    // While any envelope holds a segment, buffers are cut at least every updateSeconds.
    // Below lowestRate frames a second that step would be shorter than one frame, so
    // the filter and the host refuse such rates.
    static constexpr double updateSeconds = 0.02;
    static constexpr DWORD lowestRate = 50;

    // IUnknown. Any thread.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IMediaParams: values in display units, envelopes in reference time. Any host
    // thread, also while streaming. A value that is not a finite number (NaN or an
    // infinity) for one of the table's described parameters is refused with
    // E_INVALIDARG, by SetParam and in any segment given to AddEnvelope, and nothing
    // changes; a spare slot (the product's paramSpare), which always reads as NaN, takes
    // any value. Envelopes are only for the described parameters.
    HRESULT STDMETHODCALLTYPE GetParam(DWORD dwParamIndex, MP_DATA* pValue) override;
    HRESULT STDMETHODCALLTYPE SetParam(DWORD dwParamIndex, MP_DATA value) override;
    HRESULT STDMETHODCALLTYPE AddEnvelope(DWORD dwParamIndex, DWORD cSegments,
                                          MP_ENVELOPE_SEGMENT* pEnvelopeSegments) override;
    HRESULT STDMETHODCALLTYPE FlushEnvelope(DWORD dwParamIndex, REFERENCE_TIME refTimeStart,
                                            REFERENCE_TIME refTimeEnd) override;
    HRESULT STDMETHODCALLTYPE SetTimeFormat(GUID guidTimeFormat, MP_TIMEDATA mpTimeData) override;

    virtual ~ParamAutomation();

    // IMediaParamInfo: the described parameters of the table. Any host thread.
    HRESULT STDMETHODCALLTYPE GetParamCount(DWORD* pdwParams) override;
    HRESULT STDMETHODCALLTYPE GetParamInfo(DWORD dwParamIndex, MP_PARAMINFO* pInfo) override;
    HRESULT STDMETHODCALLTYPE GetParamText(DWORD dwParamIndex, WCHAR** ppwchText) override;
    HRESULT STDMETHODCALLTYPE GetNumTimeFormats(DWORD* pdwNumTimeFormats) override;
    HRESULT STDMETHODCALLTYPE GetSupportedTimeFormat(DWORD dwFormatIndex, GUID* pguidTimeFormat) override;
    HRESULT STDMETHODCALLTYPE GetCurrentTimeFormat(GUID* pguidTimeFormat, MP_TIMEDATA* pTimeData) override;

    // ISetParamUiCallback: the host's callback for the panel's edits. Host thread.
    HRESULT STDMETHODCALLTYPE SetParamUiCallback(IParamUiCallback* callback) override;

    // IParamUiCallback: the panel's edits, applied here and then passed to the
    // host's callback. Panel thread.
    HRESULT STDMETHODCALLTYPE OnCaptureBegin(DWORD* indices, DWORD count) override;
    HRESULT STDMETHODCALLTYPE OnValuesChanged(DWORD* indices, DWORD count, float* values) override;
    HRESULT STDMETHODCALLTYPE OnCaptureEnd(DWORD* indices, DWORD count) override;

    // The input sample rate; called by the filter, under its lock, when a media
    // type is set.
    void SetSampleRate(LONG rate);
    LONG SampleRate() const { return sampleRate.load(); }

    // Appends to `points` the frames in [start, end) where automation can change:
    // every multiple of the 20 ms step and every segment boundary, sorted, with
    // duplicates kept; nothing when no envelope holds a segment. Streaming thread;
    // takes each envelope's lock while reading its segments. S_OK, or
    // E_OUTOFMEMORY when the list cannot grow.
    HRESULT CollectChangePoints(LONGLONG start, LONGLONG end, std::vector<LONGLONG>& points);

    // Evaluates the envelopes of the table's described parameters at a frame
    // position. Streaming thread.
    HRESULT UpdateAtSample(LONGLONG position);

    // The envelope of a row of the table (a parameter or a spare slot), or null
    // past the table. The processor reads CurrentValue and GetSlopes through it.
    ParamEnvelope* Envelope(DWORD index);

private:
    friend HRESULT CreateParamAutomation(ParamAutomation** out, IUnknown* owner, const ParamTable& table);

    // Leaves `envelopes` null when they cannot be allocated.
    ParamAutomation(IUnknown* owner, const ParamTable& table);
    ParamAutomation(const ParamAutomation&) = delete;
    ParamAutomation& operator=(const ParamAutomation&) = delete;

    // The host callback with a reference of the caller's own, or null.
    IParamUiCallback* HostCallback();
    // Runs `apply` for every envelope that `index` names: one parameter, or every
    // described parameter for 0xFFFFFFFF; stops at the first failure.
    template <typename Apply>
    HRESULT ForEachNamed(DWORD index, Apply apply);
    // Samples per reference-time unit at the current rate.
    double SamplesPerUnit() const;

    const ParamTable& table;
    IUnknown* owner;                           // the filter; counted only while references beyond its own exist
    IParamUiCallback* hostCallback = nullptr;  // counted; guarded by callbackLock
    CRITICAL_SECTION callbackLock;
    LONG referenceCount = 0;
    std::unique_ptr<ParamEnvelope[]> envelopes;  // one per row of the table
    std::atomic<LONG> sampleRate{44100};         // set under the filter lock, read by host threads too
};

// Creates the automation object for `owner` over `table` (which must outlive it) with
// one reference, which the caller keeps: E_POINTER for a null out or owner,
// E_OUTOFMEMORY when allocation fails.
HRESULT CreateParamAutomation(ParamAutomation** out, IUnknown* owner, const ParamTable& table = ParamTable::Product());

}  // namespace corvane
