// Sample-accurate rendering of the filter's input samples, the end-of-stream tail,
// and the hand-over of rendered buffers to the output pin.
#pragma once

#include "base/AudioProcessor.h"
#include "base/SampleWindow.h"
#include "base/OutputPinBase.h"

#include <vector>

namespace corvane {

// Renders each input sample in place, cut into pieces at the processor's change
// points, and passes it downstream through the output pin. Keeps the running frame
// number of the next input sample.
//
// Two locks, always taken in this order when both are held:
//   1. the streaming lock (StreamingLock(), owned here): held by Receive and
//      EndOfStream from start to end, delivery downstream included, and by what must
//      be ordered with them: the end of a flush, a new segment, and Stop, which waits
//      for the sample in progress before it decommits the allocators;
//   2. the filter lock (the processor's Lock()): state, formats, pins and settings.
//      Rendering holds it while it reads the formats and the processor's state and renders,
//      so that each sample sees one format and one set of values, and gives it up
//      before anything goes downstream.
// The filter lock is never held while a call goes into another filter's pin or waits
// for a buffer, so a downstream pin that holds a delivered sample (a paused renderer
// does, until it runs, stops or flushes) never keeps a state change, a query or the
// settings waiting. The one exception is the connection handshake of the pin bases,
// which only runs while the filter is stopped and nothing streams.
class InPlaceStream {
public:
    // processor gives the lock, the stored formats, the change points and Process;
    // output is the pin the rendered buffers leave by. Neither is owned.
    InPlaceStream(AudioProcessor& processor, OutputPinBase& output);
    InPlaceStream(const InPlaceStream&) = delete;
    InPlaceStream& operator=(const InPlaceStream&) = delete;

    // Streaming thread (the input pin's Receive): renders sample and delivers it.
    // Returns the delivery's result, or the processing failure. A mono input with a
    // stereo output is delivered in fresh output buffers holding the mono sample on
    // both channels, never as the input buffer under a longer length.
    HRESULT Receive(IMediaSample* sample);

    // Streaming thread (the input pin's EndOfStream) or control thread (the filter's
    // Pause and Run, after they have given up the filter lock): renders the
    // processor's tail into a buffer from the output pin's allocator, then passes end
    // of stream downstream exactly once.
    HRESULT EndOfStream();

    // Fills window over a fresh sample from the output allocator (the window owns the
    // one reference), with the given times and flags, marked silent. E_POINTER for a
    // null window, E_UNEXPECTED while the output is not connected. May wait for a
    // free buffer: never call it with the filter lock held.
    HRESULT GetOutputWindow(SampleWindow* window, REFERENCE_TIME* start, BOOL syncPoint, BOOL discontinuity,
                            BOOL preroll);

    // Passes the outcome of processing window downstream: S_OK delivers the window's
    // frames, S_FALSE passes end of stream, a failure sends nothing (and gives S_OK).
    // With release set the window's sample is released and cleared in every case.
    // Never call it with the filter lock held.
    HRESULT DeliverWindow(SampleWindow* window, HRESULT processResult, BOOL release);

    // The frame number of the next input sample. Read under the filter lock.
    LONGLONG Position() const { return samplePosition; }
    // Under the filter lock, on every entry into the paused state: the stream starts
    // again at frame 0, or at the start time of the next sample when it has one.
    void ResetPosition();

    // The streaming lock; see the lock order above.
    CRITICAL_SECTION* StreamingLock() { return streamingLock.Get(); }

private:
    // What delivery needs of the formats, read under the filter lock while rendering.
    struct Layout {
        WORD inputChannels = 0;
        WORD outputChannels = 0;
        WORD inputBlockAlign = 0;
        WORD outputBlockAlign = 0;
        DWORD rate = 0;
    };

    // The filter lock held: renders sample in place into window and advances the
    // position. Fails before anything is delivered (the window then holds no
    // reference); otherwise processed is the processing result to deliver.
    HRESULT Render(IMediaSample* sample, SampleWindow& window, HRESULT& processed);
    // The output's frame size, read under the filter lock.
    WORD OutputBlockAlign();
    Layout CurrentLayout();
    HRESULT Deliver(SampleWindow* window, HRESULT processResult, BOOL release, WORD outputBlockAlign);
    HRESULT ObtainWindow(SampleWindow* window, REFERENCE_TIME* start, BOOL syncPoint, BOOL discontinuity, BOOL preroll,
                         WORD outputBlockAlign);
    // Hands the rendered input window downstream in the output's layout; releases
    // the reference the window holds.
    HRESULT DeliverRendered(SampleWindow& window, HRESULT processResult, const Layout& layout);
    // Copies each mono frame of input into both channels of fresh stereo buffers and
    // delivers them, splitting the frames across buffers when one is too small.
    HRESULT DeliverWidened(SampleWindow& input, const Layout& layout);

    AudioProcessor& processor;
    OutputPinBase& output;
    OwnedCriticalSection streamingLock;
    // Guarded by the filter lock.
    LONGLONG samplePosition;
    // Set on entry into the paused state: the next sample's start time, when it has
    // one, gives the position, as a discontinuity's does. A graph that pauses and
    // runs again sends on without a discontinuity, with the times running on.
    bool positionFromNextTime;
    // The change points of the sample being rendered. Filled anew by every Receive
    // (under the filter lock); its storage is kept from one sample to the next.
    std::vector<LONGLONG> changePoints;
};

}  // namespace corvane
