// The plug-ins' earlier renderer: interleave, RenderCrossFeed, split.
#include "support/InterleavingCrossFeed.h"

#include "effect/ParamTable.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// One hundredth of a second rounded to the nearest frame, at least 1: 44100 gives (44100 + 50) /
// 100 = 441 and 49 gives 0, raised to 1; rate 0 gives 0. The 64-bit sum keeps the +50 from
// wrapping.
std::uint32_t GlideFramesAt(std::uint32_t rate)
{
    if (rate == 0) return 0;
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>((static_cast<std::uint64_t>(rate) + 50) / 100));
}

// Bypass above one half means fully dry.
float WetShareOf(float bypass) { return bypass > 0.5f ? 0.0f : 1.0f; }

}  // namespace

// Every parameter starts held at its neutral display value, converted to internal; the wet share
// follows the neutral bypass.
InterleavingCrossFeed::InterleavingCrossFeed(std::uint32_t rate) : sampleRate(rate), glideFrames(GlideFramesAt(rate))
{
    for (DWORD index = 0; index < paramCount; ++index) {
        const ParamDescriptor& row = ParamTableRow(index);
        value[index].Hold(DisplayToInternal(row, row.info.mpdNeutralValue));
    }
    wetShare.Hold(WetShareOf(value[paramBypass].Target()));
}

// Refuses an index past the table and NaN; any other value is clamped to the row's range before
// conversion, so a display above the maximum is stored as the maximum.
bool InterleavingCrossFeed::InternalOf(std::uint32_t index, float display, float& internal) const
{
    if (index >= paramCount || std::isnan(display)) return false;
    const ParamDescriptor& row = ParamTableRow(index);
    internal = DisplayToInternal(row, std::clamp(display, row.info.mpdMinValue, row.info.mpdMaxValue));
    return true;
}

// Jumps with no glide; a bypass change jumps the wet share as well.
void InterleavingCrossFeed::SetDisplayValue(std::uint32_t index, float display)
{
    float internal;
    if (!InternalOf(index, display, internal)) return;
    value[index].Hold(internal);
    if (index == paramBypass) wetShare.Hold(WetShareOf(internal));
}

void InterleavingCrossFeed::GlideDisplayValue(std::uint32_t index, float display)
{
    float internal;
    if (!InternalOf(index, display, internal)) return;
    // Parameters that are not float step at once; for bypass the wet share glides instead, so
    // switching crossfades between dry and wet.
    if (ParamTableRow(index).info.mpType != MPT_FLOAT) {
        value[index].Hold(internal);
        if (index == paramBypass) wetShare.GlideTo(WetShareOf(internal), glideFrames);
        return;
    }
    value[index].GlideTo(internal, glideFrames);
}

// Makes the next RunPorts set values instead of gliding to them.
void InterleavingCrossFeed::Activate() { holdNextRun = true; }

// A piece runs up to chunkFrames frames but stops where the nearest running glide lands: with 100
// frames left on one glide, the piece is 100 frames, so each glide moves linearly within a piece.
std::uint32_t InterleavingCrossFeed::FramesToLanding() const
{
    std::uint32_t frames = chunkFrames;
    for (const ParamGlide& glide : value)
        if (glide.FramesLeft() != 0) frames = std::min(frames, glide.FramesLeft());
    if (wetShare.FramesLeft() != 0) frames = std::min(frames, wetShare.FramesLeft());
    return frames;
}

void InterleavingCrossFeed::RenderPiece(std::uint32_t count)
{
    PieceParams piece;
    for (DWORD index = 0; index < paramCount; ++index) {
        piece.param[index].value = value[index].Value();
        // The slope goes per second: the per-frame step times the sample rate.
        piece.param[index].slope = value[index].PerFrame() * sampleRate;
    }
    const auto frames = static_cast<std::int32_t>(count);
    if (wetShare.FramesLeft() == 0) {
        RenderCrossFeed(scratch, scratch, frames, 2, sampleRate, piece);
        return;
    }
    // With a crossfade running, the dry frames are kept and the whole piece is rendered wet with
    // bypass forced to 0, then mixed frame by frame by the wet share at that frame.
    std::copy(scratch, scratch + 2 * count, dry);
    piece.param[paramBypass].value = 0.0f;
    RenderCrossFeed(scratch, scratch, frames, 2, sampleRate, piece);
    for (std::uint32_t k = 0; k < count; ++k) {
        const double m = wetShare.ValueAt(k);
        for (std::uint32_t c = 2 * k; c < 2 * k + 2; ++c)
            scratch[c] = static_cast<float>((1.0 - m) * dry[c] + m * scratch[c]);
    }
}

void InterleavingCrossFeed::AdvanceGlides(std::uint32_t count)
{
    for (ParamGlide& glide : value) glide.Advance(count);
    wetShare.Advance(count);
}

void InterleavingCrossFeed::Render(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                   std::uint32_t frames)
{
    for (std::uint32_t done = 0; done < frames;) {
        // Each piece's frames are all read into scratch before any output is written, so an output
        // may share memory with an input; glides advance only after the piece is written.
        const std::uint32_t count = std::min(FramesToLanding(), frames - done);
        for (std::uint32_t k = 0; k < count; ++k) {
            scratch[2 * k] = inLeft[done + k];
            scratch[2 * k + 1] = inRight[done + k];
        }
        RenderPiece(count);
        for (std::uint32_t k = 0; k < count; ++k) {
            outLeft[done + k] = scratch[2 * k];
            outRight[done + k] = scratch[2 * k + 1];
        }
        AdvanceGlides(count);
        done += count;
    }
}

void InterleavingCrossFeed::RunPorts(float* const* ports, std::uint64_t frames)
{
    // Control ports come first; a null one keeps its parameter's value. After the first run
    // following Activate, changes glide.
    for (std::uint32_t p = portFirstControl; p < pluginPortCount; ++p) {
        if (ports[p] == nullptr) continue;
        const std::uint32_t param = ParamOfPort(p);
        const float display = DisplayOfPortValue(param, *ports[p]);
        if (holdNextRun) SetDisplayValue(param, display);
        else GlideDisplayValue(param, display);
    }
    holdNextRun = false;
    // Without all four audio ports the controls are still taken but nothing renders and no glide
    // advances.
    if (ports[portInLeft] == nullptr || ports[portInRight] == nullptr || ports[portOutLeft] == nullptr ||
        ports[portOutRight] == nullptr)
        return;
    Render(ports[portInLeft], ports[portInRight], ports[portOutLeft], ports[portOutRight],
           static_cast<std::uint32_t>(frames));
}

}  // namespace corvane
