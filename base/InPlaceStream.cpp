// Sample-accurate rendering of the filter's input samples, the end-of-stream tail,
// and the hand-over of rendered buffers to the output pin.
#include "base/InPlaceStream.h"

#include "base/SampleGrid.h"
#include "platform/hostext.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// The duration of frames at rate, in reference time.
REFERENCE_TIME TimeOfFrames(LONGLONG frames, DWORD rate)
{
    return rate == 0 ? 0 : frames * unitsPerSecond / static_cast<LONGLONG>(rate);
}

// The host's silence flag on sample; a sample without ISampleFlags is not silent.
BOOL HostSilence(IMediaSample* sample)
{
    ISampleFlags* flags = nullptr;
    if (sample->QueryInterface(IID_ISampleFlags, reinterpret_cast<void**>(&flags)) != S_OK || flags == nullptr)
        return FALSE;
    const BOOL silent = flags->GetSilence();
    flags->Release();
    return silent;
}

}  // namespace

InPlaceStream::InPlaceStream(AudioProcessor& processor, OutputPinBase& output)
    : processor(processor), output(output), samplePosition(0), positionFromNextTime(false)
{
}

void InPlaceStream::ResetPosition()
{
    samplePosition = 0;
    positionFromNextTime = true;
}

HRESULT InPlaceStream::Receive(IMediaSample* sample)
{
    if (sample == nullptr) return E_POINTER;
    CritSecLock streaming(StreamingLock());
    SampleWindow window;
    HRESULT processed = S_OK;
    Layout layout;
    {
        CritSecLock hold(processor.Lock());
        const HRESULT hr = Render(sample, window, processed);
        if (FAILED(hr)) return hr;
        layout = CurrentLayout();
    }
    // The filter lock is given up: downstream may keep the sample as long as it likes.
    const HRESULT hr = DeliverRendered(window, processed, layout);
    return FAILED(processed) ? processed : hr;
}

HRESULT InPlaceStream::Render(IMediaSample* sample, SampleWindow& window, HRESULT& processed)
{
    const WAVEFORMATEX& format = *processor.InputFormat();
    // No input type has been set yet: there is no frame size to count by.
    if (format.nBlockAlign == 0) return VFW_E_NOT_CONNECTED;

    const bool firstAfterPause = std::exchange(positionFromNextTime, false);
    if (firstAfterPause || sample->IsDiscontinuity() == S_OK) {
        REFERENCE_TIME start = 0;
        REFERENCE_TIME stop = 0;
        const HRESULT timed = sample->GetTime(&start, &stop);
        // start × rate / 10,000,000, truncated toward zero.
        if (timed == S_OK || timed == VFW_S_NO_STOP_TIME)
            samplePosition = SampleGrid(static_cast<LONG>(format.nSamplesPerSec)).FramesBefore(start);
    }

    // Bytes after the last whole frame are neither rendered nor delivered.
    const LONG frames = std::max<LONG>(0, sample->GetActualDataLength()) / format.nBlockAlign;
    window.frameCount = frames;
    window.sample = sample;
    window.MarkSilent(HostSilence(sample));

    const LONGLONG start = samplePosition;
    changePoints.clear();  // keeps its capacity: a steady stream allocates nothing here
    HRESULT hr = processor.CollectChangePoints(start, start + frames, changePoints);
    if (FAILED(hr)) return hr;

    sample->AddRef();
    // One piece per stretch between change points, each rendered with the values
    // that hold at its first frame.
    LONGLONG current = start;
    LONGLONG done = 0;
    processed = S_OK;
    for (const LONGLONG point : changePoints) {
        hr = processor.SeekTo(current);
        if (FAILED(hr)) {
            sample->Release();
            return hr;
        }
        if (point == current) continue;
        const LONGLONG n = std::min(point - current, frames - done);
        if (n <= 0) continue;
        window.frameCount = static_cast<LONG>(n);
        processed = processor.Process(current, &window, &window);
        if (FAILED(processed)) break;
        window.byteOffset += static_cast<LONG>(n) * format.nBlockAlign;
        current = point;
        done += n;
    }
    if (SUCCEEDED(processed) && done < frames) {
        hr = processor.SeekTo(current);
        if (FAILED(hr)) {
            sample->Release();
            return hr;
        }
        window.frameCount = static_cast<LONG>(frames - done);
        processed = processor.Process(current, &window, &window);
    }
    window.byteOffset = 0;
    window.frameCount = frames;
    // Advanced before delivery, under the filter lock, so that a Pause while
    // downstream holds the sample resets the position for good.
    samplePosition += frames;
    return S_OK;
}

InPlaceStream::Layout InPlaceStream::CurrentLayout()
{
    CritSecLock hold(processor.Lock());
    const WAVEFORMATEX& in = *processor.InputFormat();
    const WAVEFORMATEX& out = *processor.OutputFormat();
    Layout layout;
    layout.inputChannels = in.nChannels;
    layout.outputChannels = out.nChannels;
    layout.inputBlockAlign = in.nBlockAlign;
    layout.outputBlockAlign = out.nBlockAlign;
    layout.rate = in.nSamplesPerSec;
    return layout;
}

WORD InPlaceStream::OutputBlockAlign()
{
    CritSecLock hold(processor.Lock());
    return processor.OutputFormat()->nBlockAlign;
}

HRESULT InPlaceStream::DeliverRendered(SampleWindow& window, HRESULT processResult, const Layout& layout)
{
    if (processResult == S_OK && layout.inputChannels == 1 && layout.outputChannels == 2)
        return DeliverWidened(window, layout);
    if (processResult == S_OK && output.IsConnected() && layout.inputBlockAlign != layout.outputBlockAlign) {
        // A layout pair the format rules refuse; delivering would declare bytes that
        // were never rendered.
        Deliver(&window, VFW_E_TYPE_NOT_ACCEPTED, TRUE, layout.outputBlockAlign);
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return Deliver(&window, processResult, TRUE, layout.outputBlockAlign);
}

HRESULT InPlaceStream::DeliverWidened(SampleWindow& input, const Layout& layout)
{
    IMediaSample* const sample = input.sample;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    const HRESULT timed = sample->GetTime(&start, &stop);
    const bool hasStart = timed == S_OK || timed == VFW_S_NO_STOP_TIME;
    const bool hasStop = timed == S_OK;
    const BOOL syncPoint = sample->IsSyncPoint() == S_OK;
    const BOOL discontinuity = sample->IsDiscontinuity() == S_OK;
    const BOOL preroll = sample->IsPreroll() == S_OK;
    const float* source = reinterpret_cast<const float*>(input.Data());

    HRESULT hr = S_OK;
    LONG done = 0;
    // At least one buffer goes out, so that an input shorter than a frame is still
    // delivered (empty), as in the in-place path.
    do {
        SampleWindow piece;
        REFERENCE_TIME pieceStart = start + TimeOfFrames(done, layout.rate);
        hr = ObtainWindow(&piece, hasStart ? &pieceStart : nullptr, syncPoint, done == 0 ? discontinuity : FALSE,
                          preroll, layout.outputBlockAlign);
        if (FAILED(hr)) break;
        const LONG n = std::min(input.frameCount - done, std::max<LONG>(piece.frameCount, 0));
        float* target = reinterpret_cast<float*>(piece.Data());
        if (n == 0 && done < input.frameCount) {
            hr = VFW_E_BUFFER_OVERFLOW;  // an output buffer without room for one frame
        } else if (n > 0 && (target == nullptr || source == nullptr)) {
            hr = E_POINTER;
        }
        if (FAILED(hr)) {
            Deliver(&piece, hr, TRUE, layout.outputBlockAlign);  // gives the buffer back unsent
            break;
        }
        for (LONG k = 0; k < n; ++k) target[2 * k] = target[2 * k + 1] = source[done + k];
        piece.frameCount = n;
        if (hasStop) {
            REFERENCE_TIME pieceStop =
                done + n == input.frameCount ? stop : start + TimeOfFrames(done + n, layout.rate);
            piece.sample->SetTime(&pieceStart, &pieceStop);
        }
        piece.MarkSilent(input.silent);
        hr = Deliver(&piece, S_OK, TRUE, layout.outputBlockAlign);
        done += n;
    } while (SUCCEEDED(hr) && done < input.frameCount);

    sample->Release();
    input.sample = nullptr;
    return hr;
}

HRESULT InPlaceStream::EndOfStream()
{
    CritSecLock streaming(StreamingLock());
    // The buffer is taken without the filter lock: the allocator may have to wait
    // until downstream gives one back.
    const WORD blockAlign = OutputBlockAlign();
    SampleWindow window;
    HRESULT hr = ObtainWindow(&window, nullptr, FALSE, FALSE, FALSE, blockAlign);
    if (FAILED(hr)) return hr;

    // The same buffer is refilled and redelivered until the processor has no more to give.
    const LONG capacity = window.frameCount;
    HRESULT result = S_OK;
    bool exhausted = false;
    for (;;) {
        HRESULT r = S_OK;
        {
            CritSecLock hold(processor.Lock());
            r = processor.Process(samplePosition, nullptr, &window);
        }
        if (r != S_OK) {
            if (FAILED(r)) result = r;
            exhausted = SUCCEEDED(r);
            break;
        }
        result = Deliver(&window, S_OK, FALSE, blockAlign);
        if (FAILED(result)) break;
        CritSecLock hold(processor.Lock());
        samplePosition += capacity;
    }
    const HRESULT passed = Deliver(&window, S_FALSE, TRUE, blockAlign);
    return exhausted ? passed : result;
}

HRESULT InPlaceStream::GetOutputWindow(SampleWindow* window, REFERENCE_TIME* start, BOOL syncPoint, BOOL discontinuity,
                                       BOOL preroll)
{
    if (window == nullptr) return E_POINTER;
    return ObtainWindow(window, start, syncPoint, discontinuity, preroll, OutputBlockAlign());
}

HRESULT InPlaceStream::ObtainWindow(SampleWindow* window, REFERENCE_TIME* start, BOOL syncPoint, BOOL discontinuity,
                                    BOOL preroll, WORD blockAlign)
{
    if (window == nullptr) return E_POINTER;
    if (!output.IsConnected() || blockAlign == 0) return E_UNEXPECTED;

    IMediaSample* fresh = nullptr;
    const HRESULT hr = output.ObtainBuffer(&fresh, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    if (fresh == nullptr) return E_POINTER;
    window->sample = fresh;
    fresh->SetTime(start, nullptr);
    fresh->SetSyncPoint(syncPoint);
    fresh->SetDiscontinuity(discontinuity);
    fresh->SetPreroll(preroll);
    window->frameCount = fresh->GetSize() / blockAlign;
    window->byteOffset = 0;
    window->MarkSilent(TRUE);
    return S_OK;
}

HRESULT InPlaceStream::DeliverWindow(SampleWindow* window, HRESULT processResult, BOOL release)
{
    if (window == nullptr || window->sample == nullptr) return E_POINTER;
    return Deliver(window, processResult, release, OutputBlockAlign());
}

HRESULT InPlaceStream::Deliver(SampleWindow* window, HRESULT processResult, BOOL release, WORD blockAlign)
{
    if (window == nullptr || window->sample == nullptr) return E_POINTER;
    HRESULT hr = S_OK;
    if (!output.IsConnected()) {
        hr = E_UNEXPECTED;
    } else if (processResult == S_OK) {
        hr = window->sample->SetActualDataLength(window->frameCount * blockAlign);
        if (SUCCEEDED(hr)) hr = output.DeliverSample(window->sample);
    } else if (processResult == S_FALSE) {
        hr = output.PassEndOfStream();
    }
    if (release) {
        window->sample->Release();
        window->sample = nullptr;
    }
    return hr;
}

}  // namespace corvane
