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
// filter calls them with Lock() held. A processor must supply the required
// hooks; an optional one has a default that suits a processor with nothing to do
// at that point.
class AudioProcessor {
public:
    AudioProcessor(const AudioProcessor&) = delete;
    AudioProcessor& operator=(const AudioProcessor&) = delete;

    // Optional. Called once by the concrete filter at the end of its construction,
    // after the parameter source is set; a failure fails the construction. The
    // default has nothing to prepare: S_OK.
    virtual HRESULT Init() { return S_OK; }
    // Required. Format checks of the media-type negotiation, control thread: the
    // concrete filter's media-type check asks CheckInputFormat or CheckOutputFormat,
    // the transform filter's type-pair check asks CheckFormatPair, each after the
    // filter's own checks.
    virtual HRESULT CheckInputFormat(const WAVEFORMATEX* format) = 0;
    virtual HRESULT CheckOutputFormat(const WAVEFORMATEX* format) = 0;
    virtual HRESULT CheckFormatPair(const WAVEFORMATEX* input, const WAVEFORMATEX* output) = 0;
    // Optional, and no filter here calls it: the in-place transform's output format
    // is always its input's. A processor that widened or narrowed the stream would
    // amend the proposed output format here; the default leaves it as it is: S_OK.
    virtual HRESULT AdjustOutputFormat(WAVEFORMATEX* /*proposed*/) { return S_OK; }
    // Not hooks: the stored formats, which the filter fills when it sets a media type.
    virtual WAVEFORMATEX* InputFormat();
    virtual WAVEFORMATEX* OutputFormat();
    // Required. Called by the transform filter's stream for each piece of a media
    // sample, on the streaming thread: renders the piece from input into output (the
    // same window when rendering in place). S_FALSE when there is no input.
    virtual HRESULT Process(LONGLONG position, SampleWindow* input, SampleWindow* output) = 0;
    // Optional. Called by the transform filter, control thread: StartStreaming when
    // it goes from stopped to paused, StopStreaming when it stops. The defaults keep
    // nothing to start or stop: S_OK.
    virtual HRESULT StartStreaming() { return S_OK; }
    virtual HRESULT StopStreaming() { return S_OK; }
    // Required. The settings data after the stream header, for the concrete filter's
    // persistence hooks on host threads: its largest size in bytes, and reading and
    // writing it.
    virtual int SettingsSizeMax() = 0;
    virtual HRESULT ReadSettings(IStream* stream) = 0;
    virtual HRESULT WriteSettings(IStream* stream) = 0;
    // Required. Called by the transform filter's stream once per media sample,
    // streaming thread: the frames in [start, end) at which the processing changes
    // its course, in order, for rendering a sample cut into pieces there; the
    // vector's storage is the caller's and keeps its capacity.
    virtual HRESULT CollectChangePoints(LONGLONG start, LONGLONG end, std::vector<LONGLONG>& points) = 0;
    // Required. Called by the transform filter's stream before each piece, streaming
    // thread: brings the processing to its state at frame position.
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

}  // namespace corvane
