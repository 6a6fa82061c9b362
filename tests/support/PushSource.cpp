// A push source for graph tests.
#include "support/PushSource.h"

#include <algorithm>
#include <cmath>

namespace corvane {

const CLSID CLSID_PushSource = {0x3B9E5C20, 0x7D41, 0x4F0A, {0x9A, 0x61, 0x2C, 0x84, 0xE7, 0x15, 0x0B, 0xD3}};

PushSource::PushSource(LONGLONG frames, int framesPerBuffer)
    : FilterBase(nullptr, nullptr, lock.Get(), CLSID_PushSource),
      output(this, lock.Get(), &constructionResult),
      frames(frames),
      framesPerBuffer(framesPerBuffer)
{
}

PushSource::~PushSource()
{
    // Ends the streaming thread under the filter lock before the members it reads are destroyed.
    CritSecLock hold(lock.Get());
    EndStreaming();
}

PushSource* PushSource::New(LONGLONG frames, int framesPerBuffer)
{
    auto* source = new PushSource(frames, framesPerBuffer);
    // The constructor is private, so this one reference is the caller's, given back with
    // Release().
    source->NonDelegatingAddRef();
    return source;
}

// At k = 0 the left is 0 and the right 0.3·sin 1, about 0.252; both channels stay within ±0.5.
float PushSource::Left(LONGLONG k) { return static_cast<float>(0.5 * std::sin(0.01 * static_cast<double>(k))); }

float PushSource::Right(LONGLONG k)
{
    return static_cast<float>(0.3 * std::sin(0.0023 * static_cast<double>(k) + 1.0));
}

// Ten million reference units per second: TimeOf(44100) is 10,000,000, and TimeOf(1) truncates
// 226.76 to 226.
REFERENCE_TIME PushSource::TimeOf(LONGLONG count) { return count * 10000000 / rate; }

// Truncates too, so a round trip can lose a frame: FramesAt(226) is 0, not 1.
LONGLONG PushSource::FramesAt(REFERENCE_TIME time) { return time * rate / 10000000; }

LONGLONG PushSource::NextFrame()
{
    std::lock_guard<std::mutex> guard(positionLock);
    return next;
}

HRESULT PushSource::SeekTo(LONGLONG frame)
{
    CritSecLock hold(lock.Get());
    // A frame of -5 seeks to 0; a frame past the stream seeks to Frames(), where the thread at
    // once sends end of stream.
    frame = std::clamp<LONGLONG>(frame, 0, frames);
    if (IsStopped()) {
        // The new segment starts when the filter leaves the stopped state.
        std::lock_guard<std::mutex> guard(positionLock);
        next = frame;
        return S_OK;
    }
    // Downstream lets go of what it holds, so that the thread's delivery returns.
    HRESULT hr = output.PassBeginFlush();
    EndStreaming();
    const HRESULT endFlush = output.PassEndFlush();
    // Keeps the first failure: an EndFlush error shows only if BeginFlush succeeded.
    if (SUCCEEDED(hr)) hr = endFlush;
    {
        std::lock_guard<std::mutex> guard(positionLock);
        next = frame;
    }
    StartSegment();
    return hr;
}

int PushSource::PinCount() { return 1; }

PinBase* PushSource::PinAt(int index) { return index == 0 ? &output : nullptr; }

const FilterRegistration* PushSource::SetupData() { return nullptr; }

HRESULT STDMETHODCALLTYPE PushSource::GetClassID(CLSID* id)
{
    if (id == nullptr) return E_POINTER;
    *id = CLSID_PushSource;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PushSource::Stop()
{
    CritSecLock hold(lock.Get());
    {
        std::lock_guard<std::mutex> guard(positionLock);
        // Set first, so the thread leaves at its next check as well as on the allocator's refusal
        // after the base Stop.
        stopping = true;
    }
    const HRESULT hr = FilterBase::Stop();
    EndStreaming();
    return hr;
}

HRESULT STDMETHODCALLTYPE PushSource::Pause()
{
    CritSecLock hold(lock.Get());
    // From paused or running, Pause leaves the thread as it is, so time stamps run on across a
    // pause.
    const bool wasStopped = IsStopped();
    const HRESULT hr = FilterBase::Pause();
    if (wasStopped && SUCCEEDED(hr)) StartSegment();
    return hr;
}

void PushSource::StartSegment()
{
    LONGLONG start = 0;
    {
        std::lock_guard<std::mutex> guard(positionLock);
        // Time stamps in Stream subtract segmentStart, so the first sample of the segment starts
        // at 0 whatever frame it carries.
        segmentStart = next;
        start = next;
        discontinuity = true;
        stopping = false;
    }
    // NewSegment gives stream positions; the samples' own times count from its start.
    output.PassNewSegment(TimeOf(start), TimeOf(frames), 1.0);
    if (streaming.joinable()) streaming.join();  // ended by itself, after the last frame or a refusal
    streaming = std::thread([this] { Stream(); });
}

void PushSource::EndStreaming()
{
    {
        std::lock_guard<std::mutex> guard(positionLock);
        stopping = true;
    }
    if (streaming.joinable()) streaming.join();
}

void PushSource::Stream()
{
    for (;;) {
        LONGLONG position = 0;
        LONGLONG segment = 0;
        bool first = false;
        {
            std::lock_guard<std::mutex> guard(positionLock);
            // All four fields are copied under the lock, which is let go before any blocking call
            // so the control thread can set `stopping` meanwhile.
            if (stopping) return;
            position = next;
            segment = segmentStart;
            first = discontinuity;
        }
        if (position >= frames) {
            output.PassEndOfStream();
            return;
        }

        // Fails once Stop has decommitted the allocator.
        IMediaSample* sample = nullptr;
        if (output.ObtainBuffer(&sample, nullptr, nullptr, 0) != S_OK) return;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        // Eight bytes a frame, two 4-byte floats. With 1000 frames, 256 per buffer and the
        // position at 768, count is the 232 frames left.
        const LONGLONG room = sample->GetSize() / 8;
        const int count = static_cast<int>(std::min<LONGLONG>({framesPerBuffer, frames - position, room}));
        auto* floats = reinterpret_cast<float*>(data);
        for (int k = 0; k < count; ++k) {
            floats[2 * k] = Left(position + k);
            floats[2 * k + 1] = Right(position + k);
        }
        sample->SetActualDataLength(count * 8);
        // Each end is converted on its own, so truncation never adds up over buffers: with the
        // segment from 500, this sample runs from TimeOf(268) to TimeOf(500).
        REFERENCE_TIME start = TimeOf(position - segment);
        REFERENCE_TIME stop = TimeOf(position + count - segment);
        sample->SetTime(&start, &stop);
        sample->SetDiscontinuity(first ? TRUE : FALSE);
        sample->SetSyncPoint(TRUE);

        // A refusal means downstream is stopping or flushing: the control thread
        // that made it so starts the stream again where it must.
        const HRESULT hr = output.DeliverSample(sample);
        sample->Release();
        // `next` moves only after a delivery is accepted, so the frames of a refused sample go out
        // again when streaming restarts.
        if (hr != S_OK) return;
        std::lock_guard<std::mutex> guard(positionLock);
        next = position + count;
        discontinuity = false;
    }
}

}  // namespace corvane
