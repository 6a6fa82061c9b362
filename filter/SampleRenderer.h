// Sample-accurate rendering of the filter's input samples, the end-of-stream tail,
// and the hand-over of rendered buffers to the output pin.
#pragma once

#include "engine/AudioProcessor.h"
#include "engine/SampleWindow.h"
#include "filter/OutputPinBase.h"

#include <vector>

// Renders each input sample in place, cut into pieces at the automation's change
// points, and passes it downstream through the output pin. Keeps the running frame
// number of the next input sample. Every operation that renders holds the
// processor's lock (the filter lock) from start to end, delivery included.
class SampleRenderer {
public:
    // processor gives the lock, the stored formats, the automation object and Process;
    // output is the pin the rendered buffers leave by. Neither is owned.
    SampleRenderer(AudioProcessor& processor, OutputPinBase& output);
    SampleRenderer(const SampleRenderer&) = delete;
    SampleRenderer& operator=(const SampleRenderer&) = delete;

    // Streaming thread (the input pin's Receive): renders sample and delivers it.
    // Returns the delivery's result, or the processing failure. A mono input with a
    // stereo output is delivered in fresh output buffers holding the mono sample on
    // both channels, never as the input buffer under a longer length.
    HRESULT Receive(IMediaSample* sample);

    // Streaming thread (the input pin's EndOfStream) or control thread (the filter's
    // Pause and Run): renders the processor's tail into a buffer from the output
    // pin's allocator, then passes end of stream downstream exactly once.
    HRESULT EndOfStream();

    // Fills window over a fresh sample from the output allocator (the window owns the
    // one reference), with the given times and flags, marked silent. E_POINTER for a
    // null window, E_UNEXPECTED while the output is not connected.
    HRESULT GetOutputWindow(SampleWindow* window, REFERENCE_TIME* start, BOOL syncPoint, BOOL discontinuity,
                            BOOL preroll);

    // Passes the outcome of processing window downstream: S_OK delivers the window's
    // frames, S_FALSE passes end of stream, a failure sends nothing (and gives S_OK).
    // With release set the window's sample is released and cleared in every case.
    HRESULT DeliverWindow(SampleWindow* window, HRESULT processResult, BOOL release);

    // The frame number of the next input sample. Read and reset under the filter lock.
    LONGLONG Position() const { return samplePosition; }
    void ResetPosition() { samplePosition = 0; }

private:
    // Hands the rendered input window downstream in the output's layout; releases
    // the reference the window holds.
    HRESULT DeliverRendered(SampleWindow& window, HRESULT processResult);
    // Copies each mono frame of input into both channels of fresh stereo buffers and
    // delivers them, splitting the frames across buffers when one is too small.
    HRESULT DeliverWidened(SampleWindow& input);

    AudioProcessor& processor;
    OutputPinBase& output;
    LONGLONG samplePosition;
    // The change points of the sample being rendered. Filled anew by every Receive
    // (under the filter lock); its storage is kept from one sample to the next.
    std::vector<LONGLONG> changePoints;
};
