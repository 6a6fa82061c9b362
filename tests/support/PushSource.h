// A push source for graph tests: streams a fixed stereo 32-bit float signal from a
// thread of its own, as a file source of the system would.
#pragma once

#include "base/FilterBase.h"
#include "support/PushSourcePin.h"

#include <mutex>
#include <thread>

namespace corvane {

// The test source's class identifier.
extern const CLSID CLSID_PushSource;

// Time stamps count stream time: they run on across pause and resume, and start at
// 0 again with each new segment, which begins after a seek and on a restart from
// stopped at the frame the stream stands at. The first sample of every segment is a
// discontinuity, announced by NewSegment with its position in the stream; end of
// stream follows the last frame.
//
// Threads: Pause, Run, Stop and SeekTo come on the control thread and hold the
// filter lock while they start or end the streaming thread; the streaming thread
// takes no filter lock, only the short position lock.
class PushSource : public FilterBase {
public:
    static constexpr DWORD rate = 44100;

    // A new source of `frames` frames in buffers of `framesPerBuffer`, with one
    // reference taken (released with Release()).
    static PushSource* New(LONGLONG frames, int framesPerBuffer);
    ~PushSource() override;

    // Frame k of the signal: the two channels move on different curves.
    static float Left(LONGLONG k);
    static float Right(LONGLONG k);
    // Reference time of a frame count, and the frame count at a reference time
    // (both truncated toward zero).
    static REFERENCE_TIME TimeOf(LONGLONG frames);
    static LONGLONG FramesAt(REFERENCE_TIME time);

    LONGLONG Frames() const { return frames; }
    int FramesPerBuffer() const { return framesPerBuffer; }
    // The frame the next sample starts at.
    LONGLONG NextFrame();
    // Moves the stream to frame (clamped to the stream): a running stream is flushed
    // downstream and its thread ended, then a new segment starts there. Control thread.
    HRESULT SeekTo(LONGLONG frame);

    int PinCount() override;
    PinBase* PinAt(int index) override;
    const FilterRegistration* SetupData() override;

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override;
    // Ends the streaming thread: the decommitted allocator refuses it new buffers.
    HRESULT STDMETHODCALLTYPE Stop() override;
    // From stopped, starts a new segment at the frame the stream stands at.
    HRESULT STDMETHODCALLTYPE Pause() override;

private:
    PushSource(LONGLONG frames, int framesPerBuffer);

    // With the filter lock held: start a segment at the next frame, end the thread.
    void StartSegment();
    void EndStreaming();
    void Stream();

    HRESULT constructionResult = S_OK;
    OwnedCriticalSection lock;

public:
    PushSourcePin output;

private:
    const LONGLONG frames;
    const int framesPerBuffer;
    std::thread streaming;
    // Guards the fields below between the control and the streaming thread.
    std::mutex positionLock;
    LONGLONG next = 0;
    LONGLONG segmentStart = 0;
    bool discontinuity = true;
    bool stopping = false;
};

}  // namespace corvane
