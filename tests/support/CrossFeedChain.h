// An in-process graph for tests: a source (the test filter's output pin), a cross-feed
// filter and a capture sink, streaming through the native runtime's memory allocators.
#pragma once

#include "plugin/CrossFeedFilter.h"
#include "support/CaptureSink.h"
#include "support/TestFilter.h"

#include <vector>

namespace corvane {

// Owns one reference on each filter. The destructor stops the three, breaks both
// connections at both ends and releases them, so no module object outlives it.
class CrossFeedChain {
public:
    // Bytes per buffer of the source's allocator (and so of the filter's input).
    static constexpr LONG bufferBytes = 64 * 1024;

    // With a new cross-feed filter, or with the given one, whose reference the chain takes over.
    CrossFeedChain();
    explicit CrossFeedChain(CrossFeedFilter* filter);
    ~CrossFeedChain();
    CrossFeedChain(const CrossFeedChain&) = delete;
    CrossFeedChain& operator=(const CrossFeedChain&) = delete;

    // Source output -> filter input with type (which the source also proposes).
    HRESULT ConnectInput(const AM_MEDIA_TYPE& type);
    // Filter output -> sink input, with type, or negotiated when type is null.
    HRESULT ConnectOutput(const AM_MEDIA_TYPE* type);
    // State changes in graph order: downstream first.
    HRESULT Pause();
    HRESULT Run();
    HRESULT Stop();

    // Sends interleaved floats from the source in one buffer, with a start time (and
    // a stop time one frame count later at rate) when start is given.
    HRESULT Push(const std::vector<float>& samples, const REFERENCE_TIME* start = nullptr, bool discontinuity = false);
    // Tells the filter's input that the source has no more.
    HRESULT EndOfStream();

    IBaseFilter* FilterInterface() { return filter; }
    IPin* InputPin() { return filter->InputPin().PinInterface(); }
    IPin* OutputPin() { return filter->OutputPin().PinInterface(); }

    TestFilter* source;
    CrossFeedFilter* filter;
    CaptureSink* sink;
};

}  // namespace corvane
