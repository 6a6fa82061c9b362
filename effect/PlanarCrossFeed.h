// The cross-feed for hosts that hand over separate left and right buffers and hold
// each parameter at one display value per call (the LV2 and LADSPA plug-ins).
#pragma once

#include "effect/CrossFeedEffect.h"
#include "effect/PluginPorts.h"

#include <cstdint>

// One plug-in instance's state: the held internal values and a scratch block in
// which each chunk of frames is interleaved for RenderCrossFeed. Everything lives
// in the object, so rendering allocates nothing and takes no lock. An instance is
// used by one thread at a time (the host's audio thread), as both formats require.
class PlanarCrossFeed {
public:
    // Frames rendered per chunk: 2 × 256 floats of scratch (2 KiB) in the object.
    static constexpr std::uint32_t chunkFrames = 256;

    // Starts every parameter at its neutral display value. The rate is passed on
    // to the effect, which needs it only for moving values (these values hold).
    explicit PlanarCrossFeed(std::uint32_t sampleRate);

    // Holds parameter `index` (0 to paramCount − 1) at a display value, converted
    // as the automation converts a value a host sets, so that the same display
    // value renders the same bits. A value that is not a finite number is refused
    // (the automation refuses it too) and the previous value stays; so does a
    // value for an index past the parameters. Real-time safe.
    void SetDisplayValue(std::uint32_t index, float display);

    // The internal value parameter `index` holds (0 for an index past the parameters).
    float InternalValue(std::uint32_t index) const;

    // Renders `frames` frames from the two inputs to the two outputs. Each output
    // may be the same memory as either input (in place) or apart from both; the
    // frames of each chunk are read into the scratch block before any of them is
    // written. Real-time safe: no allocation, no lock.
    void Render(const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::uint32_t frames);

    // One run of a plug-in: `ports` holds the host's pluginPortCount buffers in port
    // order. Reads each connected control port once, then renders `frames` frames when
    // all four audio ports are connected; a host that has not connected them gets
    // nothing written. Real-time safe.
    void RunPorts(float* const* ports, std::uint64_t frames);

private:
    std::uint32_t sampleRate;
    PieceParams piece;
    float scratch[2 * chunkFrames];
};
