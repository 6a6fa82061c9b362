// A media sample for tests: a byte buffer with times, flags and an actual length,
// optionally answering the host's ISampleFlags.
#pragma once

#include "platform/dshow.h"
#include "platform/hostext.h"

#include <vector>

namespace corvane {

// Lives on the test's stack: AddRef and Release only count, so a test can check
// that every reference taken was given back.
class FakeMediaSample : public IMediaSample, public ISampleFlags {
public:
    // A buffer of `size` zero bytes, all of them actual data. With `answersFlags`
    // false, QueryInterface refuses ISampleFlags, like a sample of a plain graph.
    explicit FakeMediaSample(LONG size, bool answersFlags = true);
    virtual ~FakeMediaSample() = default;

    BYTE* Buffer() { return buffer.data(); }
    float* Floats() { return reinterpret_cast<float*>(buffer.data()); }
    LONG References() const { return references; }

    // The sample's silence flag as ISampleFlags holds it, and how often it was set.
    BOOL silence = FALSE;
    int setSilenceCalls = 0;
    // Makes GetPointer fail, like a sample whose buffer is gone.
    bool failGetPointer = false;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IMediaSample
    HRESULT STDMETHODCALLTYPE GetPointer(BYTE** ppBuffer) override;
    LONG STDMETHODCALLTYPE GetSize() override;
    HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    HRESULT STDMETHODCALLTYPE IsSyncPoint() override;
    HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL bIsSyncPoint) override;
    HRESULT STDMETHODCALLTYPE IsPreroll() override;
    HRESULT STDMETHODCALLTYPE SetPreroll(BOOL bIsPreroll) override;
    LONG STDMETHODCALLTYPE GetActualDataLength() override;
    HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG length) override;
    HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
    HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* pMediaType) override;
    HRESULT STDMETHODCALLTYPE IsDiscontinuity() override;
    HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL bDiscontinuity) override;
    HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;
    HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;

    // ISampleFlags
    BOOL STDMETHODCALLTYPE GetSilence() override;
    HRESULT STDMETHODCALLTYPE SetSilence(BOOL silent) override;

private:
    std::vector<BYTE> buffer;
    bool answersFlags;
    LONG references = 0;
    LONG actualLength;
    bool hasStart = false;
    bool hasStop = false;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    bool syncPoint = false;
    bool preroll = false;
    bool discontinuity = false;
};

}  // namespace corvane
