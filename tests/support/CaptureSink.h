// A downstream filter for tests: one input pin that accepts every type, keeps a copy
// of the audio it receives and records end of stream, flushes and new segments. It
// can hold a sample inside Receive until it is flushed, or while it is paused, like a
// renderer waiting.
#pragma once

#include "base/FilterBase.h"
#include "base/InputPinBase.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace corvane {

// The capture sink's class identifier.
extern const CLSID CLSID_CaptureSink;

class CaptureSink : public FilterBase {
public:
    // What the sink saw of one received sample.
    struct Received {
        LONG length = 0;
        HRESULT timeResult = S_OK;  // of GetTime
        REFERENCE_TIME start = 0;
        REFERENCE_TIME stop = 0;
        bool discontinuity = false;
        bool syncPoint = false;
        int silence = -1;  // the ISampleFlags flag, -1 when the sample has none
    };

    class Pin : public InputPinBase {
    public:
        Pin(CaptureSink& sink, CRITICAL_SECTION* lock);

        HRESULT CheckType(const AM_MEDIA_TYPE* type) override;
        HRESULT CompletePeer(IPin* pin) override;
        HRESULT TypeAt(int position, MediaTypeRecord* type) override;
        HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
        HRESULT STDMETHODCALLTYPE EndOfStream() override;
        HRESULT STDMETHODCALLTYPE BeginFlush() override;
        HRESULT STDMETHODCALLTYPE EndFlush() override;
        HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    private:
        CaptureSink& sink;
    };

    // A new sink with one reference taken (released with Release()).
    static CaptureSink* New();
    CaptureSink();
    ~CaptureSink() override;

    int PinCount() override;
    PinBase* PinAt(int index) override;
    const FilterRegistration* SetupData() override;
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override;
    // As the base's, and a held Receive sees the new state.
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;

    // Waits, for at most `seconds`, until a Receive is being held; true once one is.
    bool WaitUntilHolding(int seconds);
    // Lets a held Receive go without a flush, so that a failing test can still end.
    void Abandon();

    // Scripted answers. The pin proposes `proposals`; Receive answers receiveResult;
    // BeginFlush answers flushResult and, when that is a failure, changes nothing.
    std::vector<MediaTypeRecord> proposals;
    HRESULT receiveResult = S_OK;
    HRESULT flushResult = S_OK;
    // With holdUntilFlushed, Receive keeps the sample until BeginFlush (or Abandon).
    bool holdUntilFlushed = false;
    // With holdWhilePaused, a sample that arrives while the sink is paused is kept
    // until the sink runs (S_OK), stops (VFW_E_WRONG_STATE) or is flushed (S_FALSE),
    // as a paused renderer keeps it.
    bool holdWhilePaused = false;
    // Called at the start of a BeginFlush that is not refused.
    std::function<void()> onBeginFlush;

    // What it saw, in order. Written by the streaming thread: read after it is done.
    std::vector<float> audio;
    std::vector<Received> samples;
    std::vector<std::string> events;  // "Receive", "EndOfStream", "BeginFlush", "EndFlush", "NewSegment"
    REFERENCE_TIME segmentStart = 0;
    REFERENCE_TIME segmentStop = 0;
    double segmentRate = 0.0;

    int EndOfStreams() const;

private:
    OwnedCriticalSection lock;

public:
    Pin input;

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool flushed = false;
    bool abandoned = false;
};

}  // namespace corvane
