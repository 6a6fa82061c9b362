// The native seeking pass-through (CLSID_SeekingPassThru): answers IMediaSeeking
// and IMediaPosition for a filter by passing each call to the pin upstream of
// one of its input pins.
#pragma once

#include <mutex>

#include "posix/AggregatableObject.h"
#include "posix/dshow.h"

// Made aggregated into a filter's output pin, then ISeekingPassThru::Init names
// the input pin. That pin is not counted: it belongs to the same filter as the
// outer object, so counting it would keep the filter alive forever.
// Any thread: each call asks the input pin for its current peer, so seeking
// follows reconnections; calls before Init fail with E_UNEXPECTED.
class SeekingPassThru final : public AggregatableObject,
                              public ISeekingPassThru,
                              public IMediaSeeking,
                              public IMediaPosition {
public:
    // The creation function of the class table (aggregatable).
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

    explicit SeekingPassThru(IUnknown* outer);

    // The IUnknown methods of all three interfaces go to the owner.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Owner()->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Owner()->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Owner()->Release(); }

    // ISeekingPassThru. The renderer flag is not needed: a renderer's own position
    // reporting is not done here, every call is forwarded. A second Init fails with
    // E_UNEXPECTED and changes nothing.
    HRESULT STDMETHODCALLTYPE Init(BOOL bSupportRendering, IPin* pPin) override;

    // IMediaSeeking, each passed to the upstream pin's IMediaSeeking.
    HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* pCapabilities) override;
    HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD* pCapabilities) override;
    HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID* pFormat) override;
    HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID* pFormat) override;
    HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID* pFormat) override;
    HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID* pFormat) override;
    HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID* pFormat) override;
    HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* pDuration) override;
    HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* pStop) override;
    HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* pCurrent) override;
    HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                                const GUID* pSourceFormat) override;
    HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                                           DWORD dwStopFlags) override;
    HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
    HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
    HRESULT STDMETHODCALLTYPE SetRate(double dRate) override;
    HRESULT STDMETHODCALLTYPE GetRate(double* pdRate) override;
    HRESULT STDMETHODCALLTYPE GetPreroll(LONGLONG* pllPreroll) override;

    // IDispatch: no type information; GetTypeInfoCount reports 0, the rest E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                            DISPID* rgDispId) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                                     VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

    // IMediaPosition, each passed to the upstream pin's IMediaPosition.
    HRESULT STDMETHODCALLTYPE get_Duration(REFTIME* plength) override;
    HRESULT STDMETHODCALLTYPE put_CurrentPosition(REFTIME llTime) override;
    HRESULT STDMETHODCALLTYPE get_CurrentPosition(REFTIME* pllTime) override;
    HRESULT STDMETHODCALLTYPE get_StopTime(REFTIME* pllTime) override;
    HRESULT STDMETHODCALLTYPE put_StopTime(REFTIME llTime) override;
    HRESULT STDMETHODCALLTYPE get_PrerollTime(REFTIME* pllTime) override;
    HRESULT STDMETHODCALLTYPE put_PrerollTime(REFTIME llTime) override;
    HRESULT STDMETHODCALLTYPE put_Rate(double dRate) override;
    HRESULT STDMETHODCALLTYPE get_Rate(double* pdRate) override;
    HRESULT STDMETHODCALLTYPE CanSeekForward(LONG* pCanSeekForward) override;
    HRESULT STDMETHODCALLTYPE CanSeekBackward(LONG* pCanSeekBackward) override;

private:
    void* FindInterface(REFIID iid) override;

    // Runs call on the upstream pin's interface I (counted for the call only).
    // E_UNEXPECTED before Init; E_NOTIMPL when the input pin is not connected or
    // its peer does not answer I, which is how a filter says it cannot seek.
    template <typename I, typename Call>
    HRESULT ForwardTo(REFIID iid, Call call);

    std::mutex mutex;
    IPin* inputPin = nullptr;
};
