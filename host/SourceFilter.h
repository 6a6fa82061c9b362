// The host's source: a filter with one output pin that offers 32-bit float audio and
// sends the host's buffers downstream with time stamps.
#pragma once

#include "base/FilterBase.h"
#include "base/MediaTypeRecord.h"
#include "base/OutputPinBase.h"

namespace corvane {

// The class identifier the source reports for itself; it is never registered.
extern const CLSID CLSID_HostSource;

class SourceFilter : public FilterBase {
public:
    class Pin : public OutputPinBase {
    public:
        Pin(SourceFilter& source, CRITICAL_SECTION* lock, HRESULT* result);
        // Control thread: only the one type the source was made for.
        HRESULT CheckType(const AM_MEDIA_TYPE* type) override;
        HRESULT TypeAt(int position, MediaTypeRecord* type) override;
        // Control thread: asks for a few buffers of the source's buffer size.
        HRESULT SizeBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

    private:
        SourceFilter& source;
    };

    // Interleaved float audio in channels at rate, as a media type.
    static MediaTypeRecord FloatAudioType(int channels, int rate);

    // A new source with one reference taken (given up with Release()), offering type in
    // buffers of bufferFrames frames. Null when the memory runs out.
    static SourceFilter* New(const MediaTypeRecord& type, LONG bufferFrames);
    ~SourceFilter() override;

    int PinCount() override { return 1; }
    PinBase* PinAt(int index) override { return index == 0 ? &output : nullptr; }
    const FilterRegistration* SetupData() override { return nullptr; }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* classId) override;

    // Streaming thread (the host's loop): sends frameCount interleaved frames downstream
    // in one media sample stamped from start to stop; the first of a stream is marked
    // as a discontinuity. The downstream pin's answer.
    HRESULT Deliver(const float* frames, LONG frameCount, REFERENCE_TIME start, REFERENCE_TIME stop,
                    bool discontinuity);
    // Streaming thread: tells the downstream pin that no more samples come.
    HRESULT EndOfStream() { return output.PassEndOfStream(); }

    IPin* OutputPin() { return output.PinInterface(); }

private:
    SourceFilter(const MediaTypeRecord& type, LONG bufferFrames);

    OwnedCriticalSection lock;
    MediaTypeRecord type;
    LONG bufferFrames;
    HRESULT constructionResult = S_OK;
    Pin output;
};

}  // namespace corvane
