// Builds and streams the host's three-filter graph.
#include "host/RenderGraph.h"

#include "host/PluginLoader.h"

#include "base/SampleGrid.h"

namespace corvane {

// Holds its own reference to the plug-in, released last in the destructor.
RenderGraph::RenderGraph(IBaseFilter* plugin) : plugin(plugin) { plugin->AddRef(); }

// Stops the filters, then breaks every connection from both ends and releases the pins and helper
// filters. Each is checked for null, so a graph that Connect left half built is torn down too.
RenderGraph::~RenderGraph()
{
    Stop();
    if (source != nullptr) source->OutputPin()->Disconnect();
    if (pluginInput != nullptr) pluginInput->Disconnect();
    if (pluginOutput != nullptr) pluginOutput->Disconnect();
    if (sink != nullptr) sink->InputPin()->Disconnect();
    if (pluginInput != nullptr) pluginInput->Release();
    if (pluginOutput != nullptr) pluginOutput->Release();
    if (source != nullptr) source->Release();
    if (sink != nullptr) sink->Release();
    plugin->Release();
}

// Returns the first pin facing the wanted way with its reference kept, for the caller to release.
// Pins facing the other way are released. Null when enumeration fails or no pin matches.
IPin* RenderGraph::PluginPin(PIN_DIRECTION wanted)
{
    IEnumPins* pins = nullptr;
    if (FAILED(plugin->EnumPins(&pins)) || pins == nullptr) return nullptr;
    IPin* found = nullptr;
    IPin* pin = nullptr;
    ULONG fetched = 0;
    while (found == nullptr && pins->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted) found = pin;
        else pin->Release();
    }
    pins->Release();
    return found;
}

bool RenderGraph::Connect(int channels, int sampleRate, LONG bufferFrames, SinkFilter::Consumer consumer,
                          std::string& error)
{
    // Kept for the stream times that Send works out.
    rate = sampleRate;
    pluginInput = PluginPin(PINDIR_INPUT);
    pluginOutput = PluginPin(PINDIR_OUTPUT);
    if (pluginInput == nullptr || pluginOutput == nullptr) {
        error = "the plug-in has no input or no output pin";
        return false;
    }
    // The same float type is offered on both links, so the plug-in's output must take the format
    // of its input.
    const MediaTypeRecord type = SourceFilter::FloatAudioType(channels, sampleRate);
    source = SourceFilter::New(type, bufferFrames);
    sink = SinkFilter::New(std::move(consumer));
    if (source == nullptr || sink == nullptr) {
        error = "out of memory";
        return false;
    }
    HRESULT hr = source->OutputPin()->Connect(pluginInput, &type);
    if (FAILED(hr)) {
        error = "Corvane refused the stream: " + std::to_string(channels) + " channels at " +
                std::to_string(sampleRate) + " Hz (" + HresultText(hr) + ")";
        return false;
    }
    hr = pluginOutput->Connect(sink->InputPin(), &type);
    if (FAILED(hr)) {
        error = "Corvane's output could not be connected (" + HresultText(hr) + ")";
        return false;
    }
    return true;
}

bool RenderGraph::Start(std::string& error)
{
    // Downstream first: each filter is paused, then run, before the one that feeds it. running is
    // set before the Run calls, so Stop halts the filters even when a Run fails.
    IBaseFilter* order[] = {sink, plugin, source};
    for (IBaseFilter* filter : order) {
        const HRESULT hr = filter->Pause();
        if (FAILED(hr)) {
            error = "pausing the graph failed (" + HresultText(hr) + ")";
            return false;
        }
    }
    running = true;
    for (IBaseFilter* filter : order) {
        const HRESULT hr = filter->Run(0);
        if (FAILED(hr)) {
            error = "running the graph failed (" + HresultText(hr) + ")";
            return false;
        }
    }
    return true;
}

bool RenderGraph::Send(const float* frames, LONG frameCount, std::string& error)
{
    // Frame n starts at n / rate seconds, rounded to the nearest 100 ns unit.
    const REFERENCE_TIME start = (framesSent * unitsPerSecond + rate / 2) / rate;
    // Both times come from the running frame count, so one buffer's stop equals the next one's
    // start and rounding never leaves gaps. At 48000 Hz, frames 0 to 480 give (4.8e9 + 24000) /
    // 48000 = 100000 units, 10 ms.
    const REFERENCE_TIME stop = ((framesSent + frameCount) * unitsPerSecond + rate / 2) / rate;
    // The last argument is true only for the first buffer sent.
    const HRESULT hr = source->Deliver(frames, frameCount, start, stop, framesSent == 0);
    // Advanced before the check, so the message subtracts frameCount to name the failed buffer's
    // first frame.
    framesSent += frameCount;
    // Any result but S_OK, a success code such as S_FALSE included, ends streaming.
    if (hr != S_OK) {
        error = "streaming stopped at frame " + std::to_string(framesSent - frameCount) + " (" + HresultText(hr) + ")";
        return false;
    }
    return true;
}

bool RenderGraph::Finish(std::string& error)
{
    const HRESULT hr = source->EndOfStream();
    // A successful EndOfStream is not enough: the sink must have seen it, and the message then
    // shows that success code.
    if (FAILED(hr) || !sink->EndOfStreamSeen()) {
        error = "the end of the stream did not reach the output (" + HresultText(hr) + ")";
        return false;
    }
    return true;
}

void RenderGraph::Stop()
{
    // Safe to call twice, as the destructor does after an explicit Stop. Filters stop upstream
    // first, the reverse of Start.
    if (!running) return;
    running = false;
    if (source != nullptr) source->Stop();
    plugin->Stop();
    if (sink != nullptr) sink->Stop();
}

}  // namespace corvane
