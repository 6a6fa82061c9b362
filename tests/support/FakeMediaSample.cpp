// A media sample for tests: a byte buffer with times, flags and an actual length,
// optionally answering the host's ISampleFlags.
#include "support/FakeMediaSample.h"

namespace corvane {

// A negative size gives an empty buffer. The actual length starts at `size`, so a new sample
// counts its whole buffer as data.
FakeMediaSample::FakeMediaSample(LONG size, bool answersFlags)
    : buffer(static_cast<std::size_t>(size > 0 ? size : 0)), answersFlags(answersFlags), actualLength(size)
{
}

HRESULT STDMETHODCALLTYPE FakeMediaSample::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // ISampleFlags is refused when `answersFlags` is false, which lets code be tested against a
    // sample from a plain graph.
    if (SameGuid(riid, IID_IUnknown) || SameGuid(riid, IID_IMediaSample)) *ppv = static_cast<IMediaSample*>(this);
    else if (answersFlags && SameGuid(riid, IID_ISampleFlags)) *ppv = static_cast<ISampleFlags*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE FakeMediaSample::AddRef() { return static_cast<ULONG>(++references); }

ULONG STDMETHODCALLTYPE FakeMediaSample::Release() { return static_cast<ULONG>(--references); }

// With `failGetPointer` set, the caller still gets a defined output: a null pointer and E_FAIL.
HRESULT STDMETHODCALLTYPE FakeMediaSample::GetPointer(BYTE** ppBuffer)
{
    if (ppBuffer == nullptr) return E_POINTER;
    *ppBuffer = failGetPointer ? nullptr : buffer.data();
    return failGetPointer ? E_FAIL : S_OK;
}

LONG STDMETHODCALLTYPE FakeMediaSample::GetSize() { return static_cast<LONG>(buffer.size()); }

// With no start set, the outputs are left untouched and an error is returned. With only a start
// set, the end reads as start + 1 and the result is VFW_S_NO_STOP_TIME. With both set, the result
// is S_OK.
HRESULT STDMETHODCALLTYPE FakeMediaSample::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd)
{
    if (pTimeStart == nullptr || pTimeEnd == nullptr) return E_POINTER;
    if (!hasStart) return VFW_E_SAMPLE_TIME_NOT_SET;
    *pTimeStart = start;
    if (!hasStop) {
        *pTimeEnd = start + 1;
        return VFW_S_NO_STOP_TIME;
    }
    *pTimeEnd = stop;
    return S_OK;
}

// A null start clears both times, and a stop is kept only together with a start. For example,
// SetTime(&t, nullptr) later reads back as t and t + 1.
HRESULT STDMETHODCALLTYPE FakeMediaSample::SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd)
{
    hasStart = pTimeStart != nullptr;
    hasStop = hasStart && pTimeEnd != nullptr;
    start = hasStart ? *pTimeStart : 0;
    stop = hasStop ? *pTimeEnd : 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeMediaSample::IsSyncPoint() { return syncPoint ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE FakeMediaSample::SetSyncPoint(BOOL bIsSyncPoint)
{
    // Any non-zero BOOL counts as set, and IsSyncPoint reports it as S_OK.
    syncPoint = bIsSyncPoint != FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeMediaSample::IsPreroll() { return preroll ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE FakeMediaSample::SetPreroll(BOOL bIsPreroll)
{
    preroll = bIsPreroll != FALSE;
    return S_OK;
}

LONG STDMETHODCALLTYPE FakeMediaSample::GetActualDataLength() { return actualLength; }

// Lengths from 0 to GetSize() inclusive are accepted; on a 64-byte sample, 64 succeeds and 65
// fails. A rejected length leaves the old one in place.
HRESULT STDMETHODCALLTYPE FakeMediaSample::SetActualDataLength(LONG length)
{
    if (length < 0 || length > GetSize()) return VFW_E_BUFFER_OVERFLOW;
    actualLength = length;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType)
{
    if (ppMediaType == nullptr) return E_POINTER;
    *ppMediaType = nullptr;
    return S_FALSE;  // the type has not changed
}

// The sample carries no media type of its own; GetMediaType always answers S_FALSE with a null
// type.
HRESULT STDMETHODCALLTYPE FakeMediaSample::SetMediaType(AM_MEDIA_TYPE*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakeMediaSample::IsDiscontinuity() { return discontinuity ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE FakeMediaSample::SetDiscontinuity(BOOL bDiscontinuity)
{
    discontinuity = bDiscontinuity != FALSE;
    return S_OK;
}

// Media times are never stored: SetMediaTime accepts and discards them, and GetMediaTime always
// reports them as not set.
HRESULT STDMETHODCALLTYPE FakeMediaSample::GetMediaTime(LONGLONG*, LONGLONG*) { return VFW_E_MEDIA_TIME_NOT_SET; }

HRESULT STDMETHODCALLTYPE FakeMediaSample::SetMediaTime(LONGLONG*, LONGLONG*) { return S_OK; }

// Silence is stored as the exact BOOL given, not normalised. Every SetSilence call is counted,
// including calls that repeat the current value.
BOOL STDMETHODCALLTYPE FakeMediaSample::GetSilence() { return silence; }

HRESULT STDMETHODCALLTYPE FakeMediaSample::SetSilence(BOOL silent)
{
    silence = silent;
    ++setSilenceCalls;
    return S_OK;
}

}  // namespace corvane
