// The host's graph: its source, the plug-in and its sink, connected, streamed through
// and taken apart again.
#pragma once

#include "host/SinkFilter.h"
#include "host/SourceFilter.h"

#include <string>

namespace corvane {

class RenderGraph {
public:
    // Takes one reference on plugin for its life.
    explicit RenderGraph(IBaseFilter* plugin);
    // Stops the filters, breaks every connection at both ends and releases them all.
    ~RenderGraph();
    RenderGraph(const RenderGraph&) = delete;
    RenderGraph& operator=(const RenderGraph&) = delete;

    // Control thread: makes the source for float audio in channels at rate, sending
    // bufferFrames frames a buffer, and the sink that hands the output to consumer;
    // connects source -> plug-in -> sink. False with a message in error.
    bool Connect(int channels, int rate, LONG bufferFrames, SinkFilter::Consumer consumer, std::string& error);
    // Control thread: Pause then Run, downstream filters first, from stream time 0.
    bool Start(std::string& error);
    // Streaming thread: sends frames as the next buffer; the first is a discontinuity.
    // Time stamps follow the frames sent so far. False with a message in error.
    bool Send(const float* frames, LONG frameCount, std::string& error);
    // Streaming thread: end of stream; true once it has reached the sink.
    bool Finish(std::string& error);
    // Control thread: Stop, upstream filter first.
    void Stop();

private:
    IPin* PluginPin(PIN_DIRECTION direction);

    IBaseFilter* plugin;
    IPin* pluginInput = nullptr;
    IPin* pluginOutput = nullptr;
    SourceFilter* source = nullptr;
    SinkFilter* sink = nullptr;
    int rate = 0;
    LONGLONG framesSent = 0;
    bool running = false;
};

}  // namespace corvane
