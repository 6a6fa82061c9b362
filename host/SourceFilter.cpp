// The host's source filter and its output pin.
#include "host/SourceFilter.h"

#include <cstring>
#include <new>

namespace corvane {

// A DirectShow push source. SourceFilter owns a lock, one fixed media type and its single output
// Pin, and the host's streaming loop pushes interleaved float buffers downstream through Deliver
// and then EndOfStream. While connecting, the Pin accepts only that type, enumerates it as its one
// type and sizes the allocator so each buffer holds bufferFrames frames. New builds the filter
// with one reference taken and throws it away if the pin's construction or the type's format copy
// failed.
const CLSID CLSID_HostSource = {0x9D3E55A1, 0x47C2, 0x4B0E, {0x8F, 0x6A, 0x21, 0xC4, 0x5B, 0x90, 0x3E, 0x17}};

namespace {

// Assumes pbFormat points at a WAVEFORMATEX; New refuses a source whose type has no format block.
const WAVEFORMATEX& FormatOf(const AM_MEDIA_TYPE& type)
{
    return *reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
}

}  // namespace

SourceFilter::Pin::Pin(SourceFilter& source, CRITICAL_SECTION* lock, HRESULT* result)
    : OutputPinBase(nullptr, &source, lock, result, PLATFORM_WIDE("Out")), source(source)
{
}

HRESULT SourceFilter::Pin::CheckType(const AM_MEDIA_TYPE* type)
{
    if (type == nullptr) return E_POINTER;
    const MediaTypeRecord& offered = source.type;
    // Only the first sizeof(WAVEFORMATEX) format bytes are compared, byte for byte, so any format
    // bytes after them are not looked at.
    const bool same = SameGuid(type->majortype, offered.majortype) && SameGuid(type->subtype, offered.subtype) &&
                      SameGuid(type->formattype, offered.formattype) && type->pbFormat != nullptr &&
                      type->cbFormat >= sizeof(WAVEFORMATEX) &&
                      std::memcmp(type->pbFormat, offered.pbFormat, sizeof(WAVEFORMATEX)) == 0;
    return same ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT SourceFilter::Pin::TypeAt(int position, MediaTypeRecord* type)
{
    // Any position past 0 ends the enumeration.
    if (position != 0) return VFW_S_NO_MORE_ITEMS;
    type->Assign(source.type);
    return S_OK;
}

HRESULT SourceFilter::Pin::SizeBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    ALLOCATOR_PROPERTIES wanted = *request;
    // Takes at least two buffers, and keeps any larger count asked for. For example, 1024 frames
    // of stereo float with block align 8 need 8192 bytes each.
    wanted.cBuffers = wanted.cBuffers > 2 ? wanted.cBuffers : 2;
    const LONG bytes = source.bufferFrames * FormatOf(source.type).nBlockAlign;
    wanted.cbBuffer = wanted.cbBuffer > bytes ? wanted.cbBuffer : bytes;
    if (wanted.cbAlign < 1) wanted.cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {0, 0, 0, 0};
    const HRESULT hr = allocator->SetProperties(&wanted, &actual);
    if (FAILED(hr)) return hr;
    if (actual.cbBuffer < bytes) return E_FAIL;  // the allocator cannot hold one of our buffers
    *request = actual;
    return S_OK;
}

MediaTypeRecord SourceFilter::FloatAudioType(int channels, int rate)
{
    WAVEFORMATEX format;
    std::memset(&format, 0, sizeof format);
    format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = static_cast<DWORD>(rate);
    format.wBitsPerSample = 32;
    // Four bytes per sample. For example, 2 channels give block align 8, and at 48000 Hz that
    // makes nAvgBytesPerSec 384000.
    format.nBlockAlign = static_cast<WORD>(channels * 4);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.cbSize = 0;

    AM_MEDIA_TYPE type;
    std::memset(&type, 0, sizeof type);
    type.majortype = MEDIATYPE_Audio;
    type.subtype = MEDIASUBTYPE_IEEE_FLOAT;
    type.bFixedSizeSamples = TRUE;
    type.lSampleSize = format.nBlockAlign;
    type.formattype = FORMAT_WaveFormatEx;
    type.cbFormat = sizeof format;
    type.pbFormat = reinterpret_cast<BYTE*>(&format);
    return MediaTypeRecord(type);  // copies the format block
}

SourceFilter* SourceFilter::New(const MediaTypeRecord& type, LONG bufferFrames)
{
    auto* source = new (std::nothrow) SourceFilter(type, bufferFrames);
    if (source == nullptr) return nullptr;
    // The reference is taken before the check, so that Release can bring the count to zero and
    // destroy a half-built filter.
    source->NonDelegatingAddRef();
    if (FAILED(source->constructionResult) || source->type.pbFormat == nullptr) {
        source->Release();
        return nullptr;
    }
    return source;
}

SourceFilter::SourceFilter(const MediaTypeRecord& type, LONG bufferFrames)
    : FilterBase(nullptr, nullptr, lock.Get(), CLSID_HostSource),
      type(type),
      bufferFrames(bufferFrames),
      output(*this, lock.Get(), &constructionResult)
{
}

SourceFilter::~SourceFilter() = default;

HRESULT STDMETHODCALLTYPE SourceFilter::GetClassID(CLSID* classId)
{
    if (classId == nullptr) return E_POINTER;
    *classId = CLSID_HostSource;
    return S_OK;
}

HRESULT SourceFilter::Deliver(const float* frames, LONG frameCount, REFERENCE_TIME start, REFERENCE_TIME stop,
                              bool discontinuity)
{
    IMediaSample* sample = nullptr;
    HRESULT hr = output.ObtainBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    // For example, 1024 stereo frames take 1024 × 8 = 8192 bytes.
    const LONG bytes = frameCount * FormatOf(type).nBlockAlign;
    BYTE* data = nullptr;
    hr = sample->GetPointer(&data);
    // A sample too small for frameCount frames fails here instead of being overrun; SizeBuffers
    // sized buffers for bufferFrames frames.
    if (SUCCEEDED(hr) && (data == nullptr || sample->GetSize() < bytes)) hr = E_UNEXPECTED;
    if (SUCCEEDED(hr)) {
        std::memcpy(data, frames, static_cast<std::size_t>(bytes));
        hr = sample->SetActualDataLength(bytes);
    }
    if (SUCCEEDED(hr)) hr = sample->SetTime(&start, &stop);
    if (SUCCEEDED(hr)) hr = sample->SetDiscontinuity(discontinuity ? TRUE : FALSE);
    // Each sample is marked a sync point, since every sample of uncompressed audio stands on its
    // own.
    if (SUCCEEDED(hr)) hr = sample->SetSyncPoint(TRUE);
    if (SUCCEEDED(hr)) hr = output.DeliverSample(sample);
    // The sample is released once it has been obtained, whether the steps before succeeded or not.
    sample->Release();
    return hr;
}

}  // namespace corvane
