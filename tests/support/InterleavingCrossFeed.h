// The Linux plug-ins' renderer as it ran before it rendered on the host's own
// buffers: each piece of frames interleaved into a scratch block, rendered there
// by RenderCrossFeed and split out again. The planar renderer is held to its bits.
#pragma once

#include "effect/CrossFeedEffect.h"
#include "effect/ParamGlide.h"
#include "effect/PluginPorts.h"

#include <cstdint>

namespace corvane {

// The same values, glides, crossfade and pieces as PlanarCrossFeed (see there):
// pieces of at most chunkFrames frames from the start of every run, each ending
// where a glide lands.
class InterleavingCrossFeed {
public:
    static constexpr std::uint32_t chunkFrames = 256;

    explicit InterleavingCrossFeed(std::uint32_t sampleRate);

    void SetDisplayValue(std::uint32_t index, float display);
    void GlideDisplayValue(std::uint32_t index, float display);
    void Activate();
    // Each output the same memory as an input or apart from both; the frames of
    // a piece are read before any of them is written, and written frame by frame,
    // left then right.
    void Render(const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::uint32_t frames);
    void RunPorts(float* const* ports, std::uint64_t frames);

private:
    bool InternalOf(std::uint32_t index, float display, float& internal) const;
    std::uint32_t FramesToLanding() const;
    void RenderPiece(std::uint32_t count);
    void AdvanceGlides(std::uint32_t count);

    std::uint32_t sampleRate;
    std::uint32_t glideFrames;
    bool holdNextRun = true;
    ParamGlide value[paramCount];
    ParamGlide wetShare;
    float scratch[2 * chunkFrames];
    float dry[2 * chunkFrames];
};

}  // namespace corvane
