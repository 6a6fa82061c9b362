// A downstream filter for tests that records what reaches it.
#include "support/CaptureSink.h"

#include "platform/hostext.h"

#include <algorithm>
#include <chrono>

namespace corvane {

// This is the identifier that GetClassID reports.
const CLSID CLSID_CaptureSink = {0x3B9F1E27, 0x6C0D, 0x4A58, {0x9E, 0x41, 0x7D, 0x25, 0xC8, 0x0A, 0x13, 0xF6}};

// The pin shares the filter's critical section; the constructor at 646 hands the same lock to
// both.
CaptureSink::Pin::Pin(CaptureSink& sink, CRITICAL_SECTION* lock)
    : InputPinBase(nullptr, &sink, lock, nullptr, PLATFORM_WIDE("In")), sink(sink)
{
}

// Any non-null type is accepted, so a connection never fails on the format.
HRESULT CaptureSink::Pin::CheckType(const AM_MEDIA_TYPE* type) { return type != nullptr ? S_OK : E_POINTER; }

HRESULT CaptureSink::Pin::CompletePeer(IPin* /*pin*/) { return S_OK; }

// Positions map straight onto `proposals`. With two proposals, position 2 or a negative position
// ends the enumeration with VFW_S_NO_MORE_ITEMS.
HRESULT CaptureSink::Pin::TypeAt(int position, MediaTypeRecord* type)
{
    if (position < 0 || static_cast<std::size_t>(position) >= sink.proposals.size()) return VFW_S_NO_MORE_ITEMS;
    type->Assign(sink.proposals[static_cast<std::size_t>(position)]);
    return S_OK;
}

// The sample is recorded before any hold, so a held sample already appears in `samples` and
// `events`.
HRESULT STDMETHODCALLTYPE CaptureSink::Pin::Receive(IMediaSample* sample)
{
    if (sample == nullptr) return E_POINTER;
    Received seen;
    seen.length = sample->GetActualDataLength();
    seen.timeResult = sample->GetTime(&seen.start, &seen.stop);
    seen.discontinuity = sample->IsDiscontinuity() == S_OK;
    seen.syncPoint = sample->IsSyncPoint() == S_OK;
    void* flags = nullptr;
    if (sample->QueryInterface(IID_ISampleFlags, &flags) == S_OK && flags != nullptr) {
        // When the sample has no ISampleFlags, `silence` keeps its default of -1.
        seen.silence = static_cast<ISampleFlags*>(flags)->GetSilence() ? 1 : 0;
        static_cast<ISampleFlags*>(flags)->Release();
    }
    BYTE* data = nullptr;
    if (SUCCEEDED(sample->GetPointer(&data)) && data != nullptr && seen.length > 0) {
        const float* floats = reinterpret_cast<const float*>(data);
        // The byte length is divided by the size of a float, so 2048 stereo frames (32768 bytes)
        // add 4096 floats. Any trailing partial float is dropped.
        sink.audio.insert(sink.audio.end(), floats, floats + seen.length / static_cast<LONG>(sizeof(float)));
    }

    std::unique_lock<std::mutex> guard(sink.mutex);
    sink.samples.push_back(seen);
    sink.events.push_back("Receive");
    // The paused state is captured once, on arrival, and the wait predicate reuses it. A sample
    // that came in while running is never held because of a later pause.
    const bool paused = sink.holdWhilePaused && sink.State() == State_Paused;
    if (!sink.holdUntilFlushed && !paused) return sink.receiveResult;
    // Setting `holding` and notifying wakes WaitUntilHolding.
    sink.holding = true;
    sink.changed.notify_all();
    // The wait ends on a flush, an Abandon, or, for a sample held while paused, a state other than
    // paused. Stop and Run notify so that the predicate is checked again. If the sink is already
    // flushed, it returns at once.
    sink.changed.wait(
        guard, [this, paused] { return sink.flushed || sink.abandoned || (paused && sink.State() != State_Paused); });
    sink.holding = false;
    // A flush takes precedence and gives S_FALSE. A stop gives VFW_E_WRONG_STATE, while a run or
    // an Abandon gives the scripted `receiveResult`.
    if (sink.flushed) return S_FALSE;
    if (paused && sink.State() == State_Stopped) return VFW_E_WRONG_STATE;
    return sink.receiveResult;
}

HRESULT STDMETHODCALLTYPE CaptureSink::Pin::EndOfStream()
{
    std::lock_guard<std::mutex> guard(sink.mutex);
    sink.events.push_back("EndOfStream");
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CaptureSink::Pin::BeginFlush()
{
    // A refused flush leaves everything as it was: no event is recorded, the hook is not called,
    // and a held sample stays held.
    if (FAILED(sink.flushResult)) return sink.flushResult;
    if (sink.onBeginFlush) sink.onBeginFlush();
    const HRESULT hr = InputPinBase::BeginFlush();
    std::lock_guard<std::mutex> guard(sink.mutex);
    sink.events.push_back("BeginFlush");
    // `flushed` stays set until EndFlush. Until then, every Receive that would hold returns
    // S_FALSE at once.
    sink.flushed = true;
    sink.changed.notify_all();
    return hr;
}

HRESULT STDMETHODCALLTYPE CaptureSink::Pin::EndFlush()
{
    const HRESULT hr = InputPinBase::EndFlush();
    std::lock_guard<std::mutex> guard(sink.mutex);
    sink.events.push_back("EndFlush");
    // Clearing `flushed` lets later samples be held again.
    sink.flushed = false;
    return hr;
}

HRESULT STDMETHODCALLTYPE CaptureSink::Pin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    std::lock_guard<std::mutex> guard(sink.mutex);
    sink.events.push_back("NewSegment");
    sink.segmentStart = start;
    sink.segmentStop = stop;
    sink.segmentRate = rate;
    return InputPinBase::NewSegment(start, stop, rate);
}

// The caller owns the one reference taken here.
CaptureSink* CaptureSink::New()
{
    auto* sink = new CaptureSink();
    sink->NonDelegatingAddRef();
    return sink;
}

CaptureSink::CaptureSink() : FilterBase(nullptr, nullptr, lock.Get(), CLSID_CaptureSink), input(*this, lock.Get()) {}

CaptureSink::~CaptureSink() = default;

int CaptureSink::PinCount() { return 1; }

// The sink has only one pin, at index 0; every other index yields null.
PinBase* CaptureSink::PinAt(int index) { return index == 0 ? &input : nullptr; }

const FilterRegistration* CaptureSink::SetupData() { return nullptr; }

HRESULT STDMETHODCALLTYPE CaptureSink::GetClassID(CLSID* id)
{
    if (id == nullptr) return E_POINTER;
    *id = CLSID_CaptureSink;
    return S_OK;
}

// The base changes the state first. Taking the mutex before notifying means a Receive that is
// about to wait either sees the new state or is already waiting and gets woken.
HRESULT STDMETHODCALLTYPE CaptureSink::Stop()
{
    const HRESULT hr = FilterBase::Stop();
    std::lock_guard<std::mutex> guard(mutex);
    changed.notify_all();
    return hr;
}

HRESULT STDMETHODCALLTYPE CaptureSink::Run(REFERENCE_TIME start)
{
    const HRESULT hr = FilterBase::Run(start);
    std::lock_guard<std::mutex> guard(mutex);
    changed.notify_all();
    return hr;
}

// If a Receive is already held, this returns true at once. With 0 seconds it only checks, without
// waiting.
bool CaptureSink::WaitUntilHolding(int seconds)
{
    std::unique_lock<std::mutex> guard(mutex);
    return changed.wait_for(guard, std::chrono::seconds(seconds), [this] { return holding; });
}

// `abandoned` is never reset, so every later Receive that would hold returns immediately.
void CaptureSink::Abandon()
{
    std::lock_guard<std::mutex> guard(mutex);
    abandoned = true;
    changed.notify_all();
}

int CaptureSink::EndOfStreams() const
{
    return static_cast<int>(std::count(events.begin(), events.end(), std::string("EndOfStream")));
}

}  // namespace corvane
