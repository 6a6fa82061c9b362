// The abstract processing interface: the filter-wide lock, the two negotiated
// stream formats and the operations a processor provides to the in-place transform.
#pragma once

#include "base/SampleWindow.h"
#include "platform/dshow.h"
#include "platform/stream.h"
#include "platform/sync.h"

#include <vector>

namespace corvane {

// The transform filter reaches its processor through these operations, in this
// slot order. Apart from Init (during construction) and SettingsSizeMax, the
// filter calls them with Lock() held.
class AudioProcessor {
public:
    AudioProcessor(const AudioProcessor&) = delete;
    AudioProcessor& operator=(const AudioProcessor&) = delete;

    // Called once by the filter at the end of its construction, after the
    // parameter source is set; a failure fails the construction.
    virtual HRESULT Init() = 0;
    // Format checks of the media-type negotiation, after the filter's own checks.
    virtual HRESULT CheckInputFormat(const WAVEFORMATEX* format) = 0;
    virtual HRESULT CheckOutputFormat(const WAVEFORMATEX* format) = 0;
    virtual HRESULT CheckFormatPair(const WAVEFORMATEX* input, const WAVEFORMATEX* output) = 0;
    // May change a proposed output format; the filter never calls it.
    virtual HRESULT AdjustOutputFormat(WAVEFORMATEX* proposed) = 0;
    // The stored formats, which the filter fills when it sets a media type.
    virtual WAVEFORMATEX* InputFormat();
    virtual WAVEFORMATEX* OutputFormat();
    // Renders one piece of a media sample from input into output (the same window
    // when rendering in place). S_FALSE when there is no input. Streaming thread.
    virtual HRESULT Process(LONGLONG position, SampleWindow* input, SampleWindow* output) = 0;
    // Called when the filter goes from stopped to paused, and when it stops.
    virtual HRESULT StartStreaming() = 0;
    virtual HRESULT StopStreaming() = 0;
    // The settings data after the stream header: its largest size in bytes, and
    // reading and writing it. Host threads.
    virtual int SettingsSizeMax() = 0;
    virtual HRESULT ReadSettings(IStream* stream) = 0;
    virtual HRESULT WriteSettings(IStream* stream) = 0;
    // The frames in [start, end) at which the processing changes its course, in
    // order, for rendering a sample cut into pieces there; the vector's storage is
    // the caller's and keeps its capacity. Streaming thread.
    virtual HRESULT CollectChangePoints(LONGLONG start, LONGLONG end, std::vector<LONGLONG>& points) = 0;
    // Brings the processing to its state at frame position, before the piece that
    // starts there is processed. Streaming thread.
    virtual HRESULT SeekTo(LONGLONG position) = 0;

    // The filter-wide recursive lock, shared by the filter, its pins, rendering
    // and the settings hooks. Where the filter has a streaming lock too, that one
    // is taken first (see InPlaceStream.h).
    CRITICAL_SECTION* Lock() { return &lock; }

protected:
    AudioProcessor();
    // Not virtual: the concrete processor adds the virtual destructor after the
    // last operation, and nothing deletes a processor through this base.
    ~AudioProcessor();

private:
    CRITICAL_SECTION lock;
    WAVEFORMATEX inputFormat;
    WAVEFORMATEX outputFormat;
};

} // namespace corvane
