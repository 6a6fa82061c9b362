// The host's sink: a filter with one input pin that takes 32-bit float audio and hands
// every received buffer to the host.
#pragma once

#include "base/FilterBase.h"
#include "base/InputPinBase.h"

#include <atomic>
#include <functional>

namespace corvane {

// The class identifier the sink reports for itself; it is never registered.
extern const CLSID CLSID_HostSink;

class SinkFilter : public FilterBase {
public:
    // Called on the streaming thread with each buffer's interleaved frames; a failure is
    // returned from Receive, which stops the stream upstream.
    using Consumer = std::function<HRESULT(const float* frames, LONG frameCount)>;

    class Pin : public InputPinBase {
    public:
        Pin(SinkFilter& sink, CRITICAL_SECTION* lock, HRESULT* result);
        // Control thread: 32-bit float audio in one or two channels.
        HRESULT CheckType(const AM_MEDIA_TYPE* type) override;
        HRESULT CompletePeer(IPin* pin) override;
        // Streaming thread: the buffer's whole frames go to the consumer.
        HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
        // Streaming thread: records that the stream has ended.
        HRESULT STDMETHODCALLTYPE EndOfStream() override;

    private:
        SinkFilter& sink;
    };

    // A new sink with one reference taken (given up with Release()). Null when the memory runs out.
    static SinkFilter* New(Consumer consumer);
    ~SinkFilter() override;

    int PinCount() override { return 1; }
    PinBase* PinAt(int index) override { return index == 0 ? &input : nullptr; }
    const FilterRegistration* SetupData() override { return nullptr; }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* classId) override;

    IPin* InputPin() { return input.PinInterface(); }
    bool EndOfStreamSeen() const { return endOfStream.load(); }

private:
    explicit SinkFilter(Consumer consumer);

    OwnedCriticalSection lock;
    Consumer consumer;
    std::atomic<bool> endOfStream{false};
    HRESULT constructionResult = S_OK;
    Pin input;
};

}  // namespace corvane
