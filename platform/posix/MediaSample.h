// A media sample of the native memory allocator: one buffer of the pool with
// its times, flags, data length and optional media type.
#pragma once

#include "posix/dshow.h"

class MemAllocator;

// Lives as long as its allocator and is reused: GetBuffer hands it out with one
// reference, and its last Release gives it back through the allocator's
// ReleaseBuffer. One holder at a time uses its fields, so they take no lock;
// the reference count is interlocked.
class MediaSample final : public IMediaSample {
public:
    MediaSample(MemAllocator& pool, BYTE* buffer, LONG size);
    ~MediaSample();
    MediaSample(const MediaSample&) = delete;
    MediaSample& operator=(const MediaSample&) = delete;

    // IUnknown: answers IUnknown and IMediaSample.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IMediaSample, called by whichever thread holds the sample.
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

    // Called by the allocator, under its lock.
    // Clears times, flags and media type and sets the data length to the whole buffer.
    void Reset();
    // Points the sample at another buffer (null once the pool's memory is freed).
    void Rebind(BYTE* newBuffer, LONG newSize);
    LONG References() const { return referenceCount; }
    bool inPool = true;

private:
    enum Flag : DWORD {
        TimeValid = 0x1,
        StopValid = 0x2,
        MediaTimeValid = 0x4,
        SyncPoint = 0x8,
        Preroll = 0x10,
        Discontinuity = 0x20,
    };
    bool Has(DWORD flag) const { return (flags & flag) != 0; }
    void Put(DWORD flag, BOOL on) { flags = on ? (flags | flag) : (flags & ~flag); }
    void FreeMediaType();

    MemAllocator& pool;
    BYTE* buffer;
    LONG size;
    LONG actualLength;
    DWORD flags = 0;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    LONGLONG mediaStart = 0;
    LONGLONG mediaStop = 0;
    AM_MEDIA_TYPE* mediaType = nullptr;
    LONG volatile referenceCount = 0;
};
