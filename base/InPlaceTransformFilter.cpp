// A DirectShow filter that renders audio in place between one input and one output
// pin, through the processor it is given.
#include "base/InPlaceTransformFilter.h"

#include <cstring>
#include <utility>

namespace corvane {

InPlaceTransformFilter::InPlaceTransformFilter(IUnknown* outer, REFCLSID classId, AudioProcessor& processor,
                                               HRESULT* result)
    : FilterBase(nullptr, outer, processor.Lock(), classId),
      processor(processor),
      inputPin(this, processor.Lock(), result),
      outputPin(this, processor.Lock(), result),
      stream(processor, outputPin)
{
}

int InPlaceTransformFilter::PinCount() { return 2; }

PinBase* InPlaceTransformFilter::PinAt(int index)
{
    if (index == 0) return &inputPin;
    if (index == 1) return &outputPin;
    return nullptr;
}

template <typename Change>
HRESULT InPlaceTransformFilter::ChangeState(Change change)
{
    HRESULT hr = S_OK;
    int owed = 0;
    {
        CritSecLock hold(Lock());
        ++stateChanges;
        hr = change();
        // Run enters Pause on the same thread: only the outermost change passes the
        // ends of stream on.
        if (--stateChanges == 0) owed = std::exchange(endOfStreamsOwed, 0);
    }
    // Passing end of stream takes a buffer and calls downstream, so it happens after
    // the filter lock is given up.
    for (; owed > 0; --owed) inputPin.EndOfStream();
    return hr;
}

HRESULT STDMETHODCALLTYPE InPlaceTransformFilter::Stop()
{
    // The sample in progress is let finish before the allocators are decommitted
    // under it; in graph order downstream has already stopped and let it go.
    CritSecLock streaming(stream.StreamingLock());
    CritSecLock hold(Lock());
    if (IsStopped()) return S_OK;
    HRESULT hr = FilterBase::Stop();
    if (SUCCEEDED(hr)) hr = processor.StopStreaming();
    return hr;
}

HRESULT STDMETHODCALLTYPE InPlaceTransformFilter::Pause()
{
    return ChangeState([this] {
        if (State() == State_Paused) return S_OK;
        const bool wasStopped = IsStopped();
        // Every entry into the paused state restarts the stream position.
        stream.ResetPosition();
        HRESULT hr = FilterBase::Pause();
        // Without an input nothing will ever arrive, so downstream hears the end at once.
        if (!inputPin.IsConnected()) ++endOfStreamsOwed;
        if (wasStopped && SUCCEEDED(hr)) hr = processor.StartStreaming();
        return hr;
    });
}

HRESULT STDMETHODCALLTYPE InPlaceTransformFilter::Run(REFERENCE_TIME start)
{
    return ChangeState([this, start] {
        FilterBase::Run(start);
        if (!inputPin.IsConnected()) ++endOfStreamsOwed;
        return S_OK;
    });
}

HRESULT InPlaceTransformFilter::CheckTypePair(const AM_MEDIA_TYPE* input, const AM_MEDIA_TYPE* output)
{
    if (input == nullptr || output == nullptr) return E_POINTER;
    HRESULT hr = CheckPinType(PINDIR_INPUT, input);
    if (FAILED(hr)) return hr;
    hr = CheckPinType(PINDIR_OUTPUT, output);
    if (FAILED(hr)) return hr;
    const WAVEFORMATEX in = WaveFormatOf(*input);
    const WAVEFORMATEX out = WaveFormatOf(*output);
    if (in.nSamplesPerSec != out.nSamplesPerSec) return VFW_E_TYPE_NOT_ACCEPTED;
    // A mono input is widened into a stereo output; a stereo input has no mono form.
    if (in.nChannels > out.nChannels) return VFW_E_TYPE_NOT_ACCEPTED;
    return processor.CheckFormatPair(&in, &out);
}

HRESULT InPlaceTransformFilter::SetPinType(PIN_DIRECTION direction, const AM_MEDIA_TYPE* type)
{
    CritSecLock hold(Lock());
    const HRESULT hr = CheckPinType(direction, type);
    if (hr != S_OK) return hr;
    *(direction == PINDIR_INPUT ? InputFormat() : OutputFormat()) = WaveFormatOf(*type);
    FormatStored(direction);
    return S_OK;
}

void InPlaceTransformFilter::FormatStored(PIN_DIRECTION) {}

WAVEFORMATEX InPlaceTransformFilter::WaveFormatOf(const AM_MEDIA_TYPE& type)
{
    WAVEFORMATEX format;
    std::memcpy(&format, type.pbFormat, sizeof format);
    return format;
}

}  // namespace corvane
