// The host's sink filter and its input pin.
#include "host/SinkFilter.h"

#include <new>

namespace corvane {

const CLSID CLSID_HostSink = {0x4F1A8C2E, 0x93B7, 0x4D05, {0xA6, 0x1C, 0x7E, 0x28, 0xD4, 0x5F, 0x0B, 0x93}};

SinkFilter::Pin::Pin(SinkFilter& sink, CRITICAL_SECTION* lock, HRESULT* result)
    : InputPinBase(nullptr, &sink, lock, result, PLATFORM_WIDE("In")), sink(sink)
{
}

// Accepts audio whose format block is at least a WAVEFORMATEX, holding 32-bit float in one or two
// channels with 4 bytes per channel per frame; stereo, for example, needs nBlockAlign 8. Any other
// type is refused.
HRESULT SinkFilter::Pin::CheckType(const AM_MEDIA_TYPE* type)
{
    if (type == nullptr) return E_POINTER;
    if (!SameGuid(type->majortype, MEDIATYPE_Audio) || !SameGuid(type->formattype, FORMAT_WaveFormatEx) ||
        type->pbFormat == nullptr || type->cbFormat < sizeof(WAVEFORMATEX))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
    const bool floatAudio = format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT && format->wBitsPerSample == 32 &&
                            (format->nChannels == 1 || format->nChannels == 2) &&
                            format->nBlockAlign == format->nChannels * 4;
    return floatAudio ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT SinkFilter::Pin::CompletePeer(IPin* /*pin*/) { return S_OK; }

// Frames are the buffer's byte length divided by the block align, so a trailing partial frame is
// dropped; for example, 8195 bytes of stereo give 1024 frames. An empty buffer succeeds without
// calling the consumer, and the consumer's HRESULT goes back upstream.
HRESULT STDMETHODCALLTYPE SinkFilter::Pin::Receive(IMediaSample* sample)
{
    if (sample == nullptr) return E_POINTER;
    const HRESULT state = CheckStreamingState();
    if (state != S_OK) return state;
    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(ConnectionType().pbFormat);
    if (format == nullptr || format->nBlockAlign == 0) return VFW_E_NOT_CONNECTED;
    BYTE* data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr)) return hr;
    const LONG frames = sample->GetActualDataLength() / format->nBlockAlign;
    if (frames <= 0) return S_OK;
    return sink.consumer(reinterpret_cast<const float*>(data), frames);
}

// Only sets the flag that EndOfStreamSeen reads; it does not check the streaming state.
HRESULT STDMETHODCALLTYPE SinkFilter::Pin::EndOfStream()
{
    sink.endOfStream.store(true);
    return S_OK;
}

// The first reference is taken before the construction result is checked, so a failed pin
// construction is undone by Release rather than by delete.
SinkFilter* SinkFilter::New(Consumer consumer)
{
    auto* sink = new (std::nothrow) SinkFilter(std::move(consumer));
    if (sink == nullptr) return nullptr;
    sink->NonDelegatingAddRef();
    if (FAILED(sink->constructionResult)) {
        sink->Release();
        return nullptr;
    }
    return sink;
}

// constructionResult is declared before input, so it already holds S_OK when the pin may write a
// failure into it for New to check.
SinkFilter::SinkFilter(Consumer consumer)
    : FilterBase(nullptr, nullptr, lock.Get(), CLSID_HostSink),
      consumer(std::move(consumer)),
      input(*this, lock.Get(), &constructionResult)
{
}

SinkFilter::~SinkFilter() = default;

HRESULT STDMETHODCALLTYPE SinkFilter::GetClassID(CLSID* classId)
{
    if (classId == nullptr) return E_POINTER;
    *classId = CLSID_HostSink;
    return S_OK;
}

}  // namespace corvane
