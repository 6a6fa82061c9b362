// A media sample of the native memory allocator.
#include "posix/MediaSample.h"

#include <cstring>

#include "platform/sync.h"
#include "posix/MemAllocator.h"

namespace {

// Frees a media type record made by CopyToTaskMemory, with its format block and pUnk reference.
void FreeTaskMediaType(AM_MEDIA_TYPE* type)
{
    if (type == nullptr) return;
    if (type->pbFormat != nullptr) CoTaskMemFree(type->pbFormat);
    if (type->pUnk != nullptr) type->pUnk->Release();
    CoTaskMemFree(type);
}

// A deep copy in task memory (record and format block), counting pUnk; null when memory runs out.
AM_MEDIA_TYPE* CopyToTaskMemory(const AM_MEDIA_TYPE& source)
{
    auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (copy == nullptr) return nullptr;
    *copy = source;
    copy->pbFormat = nullptr;
    copy->cbFormat = 0;
    if (source.cbFormat != 0 && source.pbFormat != nullptr) {
        copy->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source.cbFormat));
        if (copy->pbFormat == nullptr) {
            CoTaskMemFree(copy);
            return nullptr;
        }
        std::memcpy(copy->pbFormat, source.pbFormat, source.cbFormat);
        copy->cbFormat = source.cbFormat;
    }
    // The reference is taken only after every allocation has succeeded, so no failure path has to
    // release it.
    if (copy->pUnk != nullptr) copy->pUnk->AddRef();
    return copy;
}

}  // namespace

MediaSample::MediaSample(MemAllocator& pool, BYTE* buffer, LONG size)
    : pool(pool), buffer(buffer), size(size), actualLength(size)
{
}

MediaSample::~MediaSample() { FreeMediaType(); }

HRESULT STDMETHODCALLTYPE MediaSample::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IMediaSample)) return E_NOINTERFACE;
    *out = static_cast<IMediaSample*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE MediaSample::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&referenceCount)); }

ULONG STDMETHODCALLTYPE MediaSample::Release()
{
    LONG count = InterlockedDecrement(&referenceCount);
    // The last holder gives the buffer back; the allocator may be released (and
    // this sample deleted with it) inside the call, so nothing here is touched after it.
    if (count == 0) pool.ReleaseBuffer(this);
    return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE MediaSample::GetPointer(BYTE** ppBuffer)
{
    if (ppBuffer == nullptr) return E_POINTER;
    *ppBuffer = buffer;
    return S_OK;
}

LONG STDMETHODCALLTYPE MediaSample::GetSize() { return size; }

HRESULT STDMETHODCALLTYPE MediaSample::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd)
{
    if (pTimeStart == nullptr || pTimeEnd == nullptr) return E_POINTER;
    if (!Has(TimeValid)) return VFW_E_SAMPLE_TIME_NOT_SET;
    *pTimeStart = start;
    if (!Has(StopValid)) {
        // Without a stop time the sample is taken to last one unit.
        *pTimeEnd = start + 1;
        return VFW_S_NO_STOP_TIME;
    }
    *pTimeEnd = stop;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MediaSample::SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd)
{
    if (pTimeStart == nullptr) {
        // No start time: the sample carries no times at all.
        Put(TimeValid | StopValid, FALSE);
        return S_OK;
    }
    start = *pTimeStart;
    Put(TimeValid, TRUE);
    // When no end time is given, the old stop value stays in the field, but clearing StopValid
    // makes GetTime ignore it (start 100 then reads as 100 to 101).
    Put(StopValid, pTimeEnd != nullptr);
    if (pTimeEnd != nullptr) stop = *pTimeEnd;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MediaSample::IsSyncPoint() { return Has(SyncPoint) ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE MediaSample::SetSyncPoint(BOOL bIsSyncPoint)
{
    Put(SyncPoint, bIsSyncPoint);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MediaSample::IsPreroll() { return Has(Preroll) ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE MediaSample::SetPreroll(BOOL bIsPreroll)
{
    Put(Preroll, bIsPreroll);
    return S_OK;
}

LONG STDMETHODCALLTYPE MediaSample::GetActualDataLength() { return actualLength; }

HRESULT STDMETHODCALLTYPE MediaSample::SetActualDataLength(LONG length)
{
    // A negative length would later be read as a huge unsigned size.
    if (length < 0) return E_INVALIDARG;
    // Both 0 and the full buffer size are accepted.
    if (length > size) return VFW_E_BUFFER_OVERFLOW;
    actualLength = length;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType)
{
    if (ppMediaType == nullptr) return E_POINTER;
    *ppMediaType = nullptr;
    if (mediaType == nullptr) return S_FALSE;
    *ppMediaType = CopyToTaskMemory(*mediaType);
    return *ppMediaType != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE MediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType)
{
    if (pMediaType == nullptr) {
        FreeMediaType();
        return S_OK;
    }
    // The copy is made before the old type is freed, so when memory runs out the sample keeps its
    // previous type.
    AM_MEDIA_TYPE* copy = CopyToTaskMemory(*pMediaType);
    if (copy == nullptr) return E_OUTOFMEMORY;
    FreeMediaType();
    mediaType = copy;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MediaSample::IsDiscontinuity() { return Has(Discontinuity) ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE MediaSample::SetDiscontinuity(BOOL bDiscontinuity)
{
    Put(Discontinuity, bDiscontinuity);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MediaSample::GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd)
{
    if (pTimeStart == nullptr || pTimeEnd == nullptr) return E_POINTER;
    if (!Has(MediaTimeValid)) return VFW_E_MEDIA_TIME_NOT_SET;
    *pTimeStart = mediaStart;
    *pTimeEnd = mediaStop;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MediaSample::SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd)
{
    if (pTimeStart == nullptr) {
        Put(MediaTimeValid, FALSE);
        return S_OK;
    }
    // Media times come in pairs.
    if (pTimeEnd == nullptr) return E_POINTER;
    mediaStart = *pTimeStart;
    mediaStop = *pTimeEnd;
    Put(MediaTimeValid, TRUE);
    return S_OK;
}

void MediaSample::Reset()
{
    // Returns the sample to its freshly built state; the buffer, size, reference count and inPool
    // are left as they are.
    flags = 0;
    start = stop = mediaStart = mediaStop = 0;
    actualLength = size;
    FreeMediaType();
}

void MediaSample::Rebind(BYTE* newBuffer, LONG newSize)
{
    // Flags, times and media type are kept; only the data length follows the new size.
    buffer = newBuffer;
    size = newSize;
    actualLength = newSize;
}

void MediaSample::FreeMediaType()
{
    FreeTaskMediaType(mediaType);
    // Clearing the pointer lets Reset, SetMediaType and the destructor each call this without
    // freeing the same record twice.
    mediaType = nullptr;
}
