// Sample-accurate rendering of the filter's input samples, the end-of-stream tail,
// and the hand-over of rendered buffers to the output pin.
#include "filter/SampleRenderer.h"

#include "automation/ParamAutomation.h"
#include "platform/hostext.h"

#include <algorithm>
#include <vector>

namespace {

constexpr LONGLONG unitsPerSecond = 10000000;

// start × rate / 10,000,000, truncated toward zero. Split into whole seconds and the
// rest so that the product cannot overflow for any time a stream can reach; both
// parts carry the sign of start, so the truncation is the same as the plain formula's.
LONGLONG FrameAtTime(REFERENCE_TIME start, DWORD rate)
{
    const LONGLONG seconds = start / unitsPerSecond;
    const LONGLONG rest = start % unitsPerSecond;
    return seconds * static_cast<LONGLONG>(rate) + rest * static_cast<LONGLONG>(rate) / unitsPerSecond;
}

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

} // namespace

SampleRenderer::SampleRenderer(AudioProcessor& processor, OutputPinBase& output)
    : processor(processor), output(output), samplePosition(0)
{
}

HRESULT SampleRenderer::Receive(IMediaSample* sample)
{
    if (sample == nullptr) return E_POINTER;
    CritSecLock hold(processor.Lock());
    const WAVEFORMATEX& format = *processor.InputFormat();
    // No input type has been set yet: there is no frame size to count by.
    if (format.nBlockAlign == 0) return VFW_E_NOT_CONNECTED;
    ParamAutomation* automation = processor.ParamSource();
    if (automation == nullptr) return E_UNEXPECTED;

    if (sample->IsDiscontinuity() == S_OK) {
        REFERENCE_TIME start = 0;
        REFERENCE_TIME stop = 0;
        const HRESULT timed = sample->GetTime(&start, &stop);
        if (timed == S_OK || timed == VFW_S_NO_STOP_TIME) samplePosition = FrameAtTime(start, format.nSamplesPerSec);
    }

    // Bytes after the last whole frame are neither rendered nor delivered.
    const LONG frames = std::max<LONG>(0, sample->GetActualDataLength()) / format.nBlockAlign;
    SampleWindow window;
    window.frameCount = frames;
    window.sample = sample;
    window.MarkSilent(HostSilence(sample));

    const LONGLONG start = samplePosition;
    changePoints.clear();  // keeps its capacity: a steady stream allocates nothing here
    HRESULT hr = automation->CollectChangePoints(start, start + frames, changePoints);
    if (FAILED(hr)) return hr;

    sample->AddRef();
    // One piece per stretch between change points, each rendered with the values
    // that hold at its first frame.
    LONGLONG current = start;
    LONGLONG done = 0;
    HRESULT processed = S_OK;
    for (const LONGLONG point : changePoints) {
        hr = automation->UpdateAtSample(current);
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
        hr = automation->UpdateAtSample(current);
        if (FAILED(hr)) {
            sample->Release();
            return hr;
        }
        window.frameCount = static_cast<LONG>(frames - done);
        processed = processor.Process(current, &window, &window);
    }
    window.byteOffset = 0;
    window.frameCount = frames;

    hr = DeliverRendered(window, processed);
    if (FAILED(processed)) hr = processed;
    samplePosition += frames;
    return hr;
}

HRESULT SampleRenderer::DeliverRendered(SampleWindow& window, HRESULT processResult)
{
    const WAVEFORMATEX& in = *processor.InputFormat();
    const WAVEFORMATEX& out = *processor.OutputFormat();
    if (processResult == S_OK && in.nChannels == 1 && out.nChannels == 2) return DeliverWidened(window);
    if (processResult == S_OK && output.IsConnected() && in.nBlockAlign != out.nBlockAlign) {
        // A layout pair the format rules refuse; delivering would declare bytes that
        // were never rendered.
        DeliverWindow(&window, VFW_E_TYPE_NOT_ACCEPTED, TRUE);
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return DeliverWindow(&window, processResult, TRUE);
}

HRESULT SampleRenderer::DeliverWidened(SampleWindow& input)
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
    const DWORD rate = processor.InputFormat()->nSamplesPerSec;
    const float* source = reinterpret_cast<const float*>(input.Data());

    HRESULT hr = S_OK;
    LONG done = 0;
    // At least one buffer goes out, so that an input shorter than a frame is still
    // delivered (empty), as in the in-place path.
    do {
        SampleWindow piece;
        REFERENCE_TIME pieceStart = start + TimeOfFrames(done, rate);
        hr = GetOutputWindow(&piece, hasStart ? &pieceStart : nullptr, syncPoint, done == 0 ? discontinuity : FALSE,
                             preroll);
        if (FAILED(hr)) break;
        const LONG n = std::min(input.frameCount - done, std::max<LONG>(piece.frameCount, 0));
        float* target = reinterpret_cast<float*>(piece.Data());
        if (n == 0 && done < input.frameCount) {
            hr = VFW_E_BUFFER_OVERFLOW;  // an output buffer without room for one frame
        } else if (n > 0 && (target == nullptr || source == nullptr)) {
            hr = E_POINTER;
        }
        if (FAILED(hr)) {
            DeliverWindow(&piece, hr, TRUE);  // gives the buffer back unsent
            break;
        }
        for (LONG k = 0; k < n; ++k) target[2 * k] = target[2 * k + 1] = source[done + k];
        piece.frameCount = n;
        if (hasStop) {
            REFERENCE_TIME pieceStop = done + n == input.frameCount ? stop : start + TimeOfFrames(done + n, rate);
            piece.sample->SetTime(&pieceStart, &pieceStop);
        }
        piece.MarkSilent(input.silent);
        hr = DeliverWindow(&piece, S_OK, TRUE);
        done += n;
    } while (SUCCEEDED(hr) && done < input.frameCount);

    sample->Release();
    input.sample = nullptr;
    return hr;
}

HRESULT SampleRenderer::EndOfStream()
{
    CritSecLock hold(processor.Lock());
    SampleWindow window;
    HRESULT hr = GetOutputWindow(&window, nullptr, FALSE, FALSE, FALSE);
    if (FAILED(hr)) return hr;

    // The same buffer is refilled and redelivered until the processor has no more to give.
    const LONG capacity = window.frameCount;
    HRESULT result = S_OK;
    bool exhausted = false;
    for (;;) {
        const HRESULT r = processor.Process(samplePosition, nullptr, &window);
        if (r != S_OK) {
            if (FAILED(r)) result = r;
            exhausted = SUCCEEDED(r);
            break;
        }
        result = DeliverWindow(&window, S_OK, FALSE);
        if (FAILED(result)) break;
        samplePosition += capacity;
    }
    const HRESULT passed = DeliverWindow(&window, S_FALSE, TRUE);
    return exhausted ? passed : result;
}

HRESULT SampleRenderer::GetOutputWindow(SampleWindow* window, REFERENCE_TIME* start, BOOL syncPoint,
                                        BOOL discontinuity, BOOL preroll)
{
    if (window == nullptr) return E_POINTER;
    const WORD blockAlign = processor.OutputFormat()->nBlockAlign;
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

HRESULT SampleRenderer::DeliverWindow(SampleWindow* window, HRESULT processResult, BOOL release)
{
    if (window == nullptr || window->sample == nullptr) return E_POINTER;
    HRESULT hr = S_OK;
    if (!output.IsConnected()) {
        hr = E_UNEXPECTED;
    } else if (processResult == S_OK) {
        hr = window->sample->SetActualDataLength(window->frameCount * processor.OutputFormat()->nBlockAlign);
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
