// An in-process graph for tests: source, cross-feed filter, capture sink.
#include "support/CrossFeedChain.h"

#include <cstring>

namespace corvane {

namespace {

// Builds a filter with no outer unknown and takes one non-delegating reference on it, which the
// chain's destructor gives back through Release.
CrossFeedFilter* NewFilter()
{
    HRESULT result = S_OK;
    auto* filter = new CrossFeedFilter(nullptr, &result);
    filter->NonDelegatingAddRef();
    return filter;
}

}  // namespace

// Delegates to the taking constructor, so a default chain owns the only reference NewFilter took.
CrossFeedChain::CrossFeedChain() : CrossFeedChain(NewFilter()) {}

// Each source buffer is 64 × 1024 = 65536 bytes, which holds 16384 floats, or 8192 stereo frames,
// so one Push must not carry more than that.
CrossFeedChain::CrossFeedChain(CrossFeedFilter* filter)
    : source(TestFilter::New()), filter(filter), sink(CaptureSink::New())
{
    // The source's buffers: a few, large enough for every test's samples.
    source->output.sizeRequest = ALLOCATOR_PROPERTIES{4, bufferBytes, 1, 0};
}

// The filters are stopped before any pin is disconnected, so nothing is streaming while
// connections go away. Both ends of each connection are disconnected. Releases come in reverse
// order of creation.
CrossFeedChain::~CrossFeedChain()
{
    Stop();
    source->output.Disconnect();
    filter->InputPin().Disconnect();
    filter->OutputPin().Disconnect();
    sink->input.Disconnect();
    sink->Release();
    filter->Release();
    source->Release();
}

// Setting the proposals to just this type makes the source offer only it, and Connect also names
// it, so negotiation can only settle on `type`.
HRESULT CrossFeedChain::ConnectInput(const AM_MEDIA_TYPE& type)
{
    source->output.proposals = {MediaTypeRecord(type)};
    return source->output.Connect(InputPin(), &type);
}

// Passing a null type leaves the choice to the two pins' negotiation.
HRESULT CrossFeedChain::ConnectOutput(const AM_MEDIA_TYPE* type)
{
    return filter->OutputPin().Connect(sink->input.PinInterface(), type);
}

// The sink changes state first, so each filter is already paused before the one upstream of it can
// deliver. The first failure stops the sequence and leaves the filters upstream of it in their old
// state.
HRESULT CrossFeedChain::Pause()
{
    HRESULT hr = sink->Pause();
    if (SUCCEEDED(hr)) hr = filter->Pause();
    if (SUCCEEDED(hr)) hr = source->Pause();
    return hr;
}

HRESULT CrossFeedChain::Run()
{
    HRESULT hr = sink->Run(0);
    if (SUCCEEDED(hr)) hr = filter->Run(0);
    if (SUCCEEDED(hr)) hr = source->Run(0);
    return hr;
}

// Stop uses the same downstream-first order and stops at the first failure, as the destructor
// relies on.
HRESULT CrossFeedChain::Stop()
{
    HRESULT hr = sink->Stop();
    if (SUCCEEDED(hr)) hr = filter->Stop();
    if (SUCCEEDED(hr)) hr = source->Stop();
    return hr;
}

// The source allocator's buffer is filled, given its length, times and discontinuity flag, then
// delivered. The one sample reference is released on every path after ObtainBuffer succeeds.
HRESULT CrossFeedChain::Push(const std::vector<float>& samples, const REFERENCE_TIME* start, bool discontinuity)
{
    IMediaSample* sample = nullptr;
    HRESULT hr = source->output.ObtainBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    const LONG bytes = static_cast<LONG>(samples.size() * sizeof(float));
    BYTE* data = nullptr;
    hr = sample->GetPointer(&data);
    if (SUCCEEDED(hr)) {
        // An empty vector copies nothing and gives a zero-length sample.
        if (bytes > 0) std::memcpy(data, samples.data(), static_cast<std::size_t>(bytes));
        hr = sample->SetActualDataLength(bytes);
    }
    if (SUCCEEDED(hr) && start != nullptr) {
        // This reads the format the filter's input accepted, so it needs a connected input (call
        // ConnectInput first).
        const WAVEFORMATEX& format = *filter->InputFormat();
        const LONGLONG frames = bytes / format.nBlockAlign;
        REFERENCE_TIME first = *start;
        // Times are in 100 ns units. For example, 4096 bytes of stereo float have nBlockAlign 8,
        // which gives 512 frames; at 48000 Hz, stop = start + 5120000000 / 48000 = start + 106666,
        // with the fraction truncated.
        REFERENCE_TIME stop = first + frames * 10000000 / format.nSamplesPerSec;
        sample->SetTime(&first, &stop);
    }
    if (SUCCEEDED(hr)) sample->SetDiscontinuity(discontinuity ? TRUE : FALSE);
    if (SUCCEEDED(hr)) hr = source->output.DeliverSample(sample);
    sample->Release();
    return hr;
}

// The source's end-of-stream goes to the filter's input pin, and its result is returned unchanged.
HRESULT CrossFeedChain::EndOfStream() { return source->output.PassEndOfStream(); }

}  // namespace corvane
