// The cross-feed for hosts that hand over separate left and right buffers and set
// each parameter to one display value per call (the LV2 and LADSPA plug-ins).
#pragma once

#include "effect/CrossFeedEffect.h"
#include "effect/ParamGlide.h"
#include "effect/PluginPorts.h"

#include <cstdint>

namespace corvane {

// One plug-in instance's state: each parameter's value and its glide, and scratch
// blocks for a piece of frames. Everything lives in the object, so rendering
// allocates nothing and takes no lock. An instance is used by one thread at a
// time (the host's audio thread), as both formats require.
//
// Values are held to the display range of their parameter. A changed value
// glides to its new value over 10 ms (a hundredth of the rate in frames), through
// the effect's own slopes; a changed bypass switch crossfades between the
// processed and the unprocessed audio over the same time. A glide ends on the
// exact new value, at a piece boundary, so that from then on the output has the
// same bits as a render that held that value from the start.
//
// The audio is rendered on the host's buffers as they are, a channel per buffer.
// While no value glides, a run is one pass of the held mix over the whole run;
// while one glides, the run goes in pieces of at most chunkFrames frames, each
// ending where a glide lands. The bits are those of rendering each piece's frames
// interleaved with RenderCrossFeed.
class PlanarCrossFeed {
public:
    // Frames rendered per piece at most while a value glides, or while the
    // buffers overlap in part; each scratch block holds one channel of a piece
    // (256 floats, 1 KiB).
    static constexpr std::uint32_t chunkFrames = 256;

    // Starts every parameter at its neutral display value. The rate sets the
    // glide time and moves the weights while they glide (a rate of 0 holds every
    // value at once).
    explicit PlanarCrossFeed(std::uint32_t sampleRate);

    // The rate a plug-in format gives as a double, in whole frames per second: 0,
    // which holds every value at once, for a rate that is not a positive number or
    // is past any real one.
    static std::uint32_t WholeRate(double sampleRate);

    // Holds parameter `index` (0 to paramCount − 1) at a display value from now
    // on, without a glide. The value is held to the parameter's display range
    // (infinities to its ends) and converted as the automation converts a value
    // a host sets, so that the same display value renders the same bits. A NaN is
    // refused and the previous value stays; so is an index past the parameters.
    // Real-time safe.
    void SetDisplayValue(std::uint32_t index, float display);

    // As SetDisplayValue, but a changed gain or pan glides from where it is to
    // the new value, and a changed bypass switch crossfades; a switch without
    // effect on the audio changes at once. Real-time safe.
    void GlideDisplayValue(std::uint32_t index, float display);

    // The internal value parameter `index` holds or glides to (0 for an index
    // past the parameters).
    float InternalValue(std::uint32_t index) const;

    // The next RunPorts takes the port values as they are, without a glide (a
    // host activating the plug-in, or a fresh instance). Not real-time: called
    // while no run is under way.
    void Activate();

    // Renders `frames` frames from the two inputs to the two outputs, moving the
    // glides on. Each output may be the same memory as either input (in place)
    // or apart from both; where both outputs are one buffer it holds the right
    // channel. Buffers that overlap in part are rendered piece by piece through
    // the scratch block: the frames of each piece are read before any of them is
    // written. Real-time safe: no allocation, no lock.
    void Render(const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::uint32_t frames);

    // The parameters' display values for the next run, `display[i]` for parameter i
    // (paramCount of them; a NaN leaves a parameter as it is): held on the first run
    // after construction or Activate, glided to on later runs. A value is converted
    // again only when its bits change (a host gives the same values run after run).
    // Real-time safe.
    void TakeDisplayValues(const float* display);

    // One run of a plug-in: `ports` holds the host's pluginPortCount buffers in port
    // order. Reads each connected control port once (the switch port as
    // DisplayOfPortValue turns it), holding the values on the first run after
    // construction or Activate and gliding to them on later runs, then renders
    // `frames` frames when all four audio ports are connected; a host that has
    // not connected them gets nothing written. Real-time safe.
    void RunPorts(float* const* ports, std::uint64_t frames);

private:
    // The display value held to the parameter's range and converted; false for a
    // NaN or an index past the parameters.
    bool InternalOf(std::uint32_t index, float display, float& internal) const;
    // As InternalOf for a control port's display value, converted again only when
    // the port's value changes (a host sets the same values run after run).
    bool PortInternal(std::uint32_t index, float display, float& internal);
    // What SetDisplayValue and GlideDisplayValue do with the converted value.
    void HoldInternal(std::uint32_t index, float internal);
    void GlideInternal(std::uint32_t index, float internal);
    // True while a value glides or the switch crossfades.
    bool Gliding() const;
    // Frames until the first glide under way lands (chunkFrames when none is).
    std::uint32_t FramesToLanding() const;
    // Each value where its glide is now, with its slope.
    PieceParams PieceNow() const;
    // Renders the frames in pieces that end where glides land, moving the glides on.
    void RenderPieces(const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::uint32_t frames);
    // As RenderPieces, each piece read into the scratch block first and written
    // out frame by frame, left then right (buffers that overlap in part).
    void RenderStaged(const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::uint32_t frames);
    // Renders `count` frames with the values where they are now, crossfading
    // while the switch moves.
    void RenderPiece(const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::uint32_t count);
    void AdvanceGlides(std::uint32_t count);

    std::uint32_t sampleRate;
    std::uint32_t glideFrames;  // rate / 100, rounded (at least 1 at a rate above 0)
    bool holdNextRun = true;
    ParamGlide value[paramCount];
    // The processed audio's share of the output: 1 while processing, 0 while
    // bypassed, in between while the switch crossfades.
    ParamGlide wetShare;
    // The last display value each control port gave and what it converted to.
    struct PortMemo {
        bool known = false;
        bool valid = false;  // false for a NaN, which changes nothing
        std::uint32_t displayBits = 0;
        float internal = 0.0f;
    };
    PortMemo portMemo[paramCount];
    float stagedLeft[chunkFrames];  // a piece of partly overlapping buffers
    float stagedRight[chunkFrames];
    float dryLeft[chunkFrames];  // the unprocessed frames of a crossfading piece
    float dryRight[chunkFrames];
};

}  // namespace corvane
