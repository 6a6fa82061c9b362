// The cross-feed on separate left and right buffers, piece by piece through an
// interleaved scratch block.
#include "effect/PlanarCrossFeed.h"

#include "effect/ParamTable.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// The copies in and out of the scratch block. A full chunk has a constant frame
// count and the scratch block is the object's own, so the compiler vectorizes
// these loops at the usual optimisation level (a variable count or a possible
// overlap would keep them scalar, at several times the cost of the mix itself).
template <typename Count>
void Interleave(const float* __restrict left, const float* __restrict right, float* __restrict frames, Count count)
{
    for (Count k = 0; k < count; ++k) {
        frames[2 * k] = left[k];
        frames[2 * k + 1] = right[k];
    }
}

template <typename Count>
void Deinterleave(const float* __restrict frames, float* __restrict left, float* __restrict right, Count count)
{
    for (Count k = 0; k < count; ++k) {
        left[k] = frames[2 * k];
        right[k] = frames[2 * k + 1];
    }
}

// Where both outputs are one buffer (no host should connect them so) the right
// channel is what stays, as a plain copy frame by frame would leave it.
void DeinterleaveToOne(const float* frames, float* out, std::uint32_t count)
{
    for (std::uint32_t k = 0; k < count; ++k) out[k] = frames[2 * k + 1];
}

// A glide of about 10 ms: a hundredth of the rate, rounded, and at least one frame.
std::uint32_t GlideFramesAt(std::uint32_t rate)
{
    if (rate == 0) return 0;
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>((static_cast<std::uint64_t>(rate) + 50) / 100));
}

// The processed share a switch's internal value calls for (above 0.5 it bypasses).
float WetShareOf(float bypass) { return bypass > 0.5f ? 0.0f : 1.0f; }

}  // namespace

PlanarCrossFeed::PlanarCrossFeed(std::uint32_t rate) : sampleRate(rate), glideFrames(GlideFramesAt(rate))
{
    for (DWORD index = 0; index < paramCount; ++index) {
        const ParamDescriptor& row = ParamTableRow(index);
        value[index].Hold(DisplayToInternal(row, row.info.mpdNeutralValue));
    }
    wetShare.Hold(WetShareOf(value[paramBypass].Target()));
}

bool PlanarCrossFeed::InternalOf(std::uint32_t index, float display, float& internal) const
{
    if (index >= paramCount || std::isnan(display)) return false;
    const ParamDescriptor& row = ParamTableRow(index);
    internal = DisplayToInternal(row, HeldToRange(display, row.info.mpdMinValue, row.info.mpdMaxValue));
    return true;
}

void PlanarCrossFeed::SetDisplayValue(std::uint32_t index, float display)
{
    float internal;
    if (!InternalOf(index, display, internal)) return;
    value[index].Hold(internal);
    if (index == paramBypass) wetShare.Hold(WetShareOf(internal));
}

void PlanarCrossFeed::GlideDisplayValue(std::uint32_t index, float display)
{
    float internal;
    if (!InternalOf(index, display, internal)) return;
    if (ParamTableRow(index).info.mpType != MPT_FLOAT) {
        // Switches change at once; the bypass switch's audio crossfades instead.
        value[index].Hold(internal);
        if (index == paramBypass) wetShare.GlideTo(WetShareOf(internal), glideFrames);
        return;
    }
    value[index].GlideTo(internal, glideFrames);
}

float PlanarCrossFeed::InternalValue(std::uint32_t index) const
{
    return index < paramCount ? value[index].Target() : 0.0f;
}

void PlanarCrossFeed::Activate() { holdNextRun = true; }

std::uint32_t PlanarCrossFeed::FramesToLanding() const
{
    std::uint32_t frames = chunkFrames;
    for (const ParamGlide& glide : value)
        if (glide.FramesLeft() != 0) frames = std::min(frames, glide.FramesLeft());
    if (wetShare.FramesLeft() != 0) frames = std::min(frames, wetShare.FramesLeft());
    return frames;
}

void PlanarCrossFeed::RenderPiece(std::uint32_t count)
{
    // Each value starts the piece where its glide is and moves by its slope: the
    // effect divides a slope by the rate once more, so a change per frame d is a
    // slope of d × rate. Held values have slope 0 and render as they always have.
    PieceParams piece;
    for (DWORD index = 0; index < paramCount; ++index) {
        piece.param[index].value = value[index].Value();
        piece.param[index].slope = value[index].PerFrame() * sampleRate;
    }
    const auto frames = static_cast<std::int32_t>(count);
    if (wetShare.FramesLeft() == 0) {
        RenderCrossFeed(scratch, scratch, frames, 2, sampleRate, piece);
        return;
    }
    // Crossfading: the processed frames, then out = (1 − m)·dry + m·wet with the
    // processed share m moving on its line frame by frame (in double, rounded to
    // float once). At m = 0 that is the input exactly, at m = 1 the processed frame.
    std::copy(scratch, scratch + 2 * count, dry);
    piece.param[paramBypass].value = 0.0f;
    RenderCrossFeed(scratch, scratch, frames, 2, sampleRate, piece);
    for (std::uint32_t k = 0; k < count; ++k) {
        const double m = wetShare.ValueAt(k);
        for (std::uint32_t c = 2 * k; c < 2 * k + 2; ++c)
            scratch[c] = static_cast<float>((1.0 - m) * dry[c] + m * scratch[c]);
    }
}

void PlanarCrossFeed::AdvanceGlides(std::uint32_t count)
{
    for (ParamGlide& glide : value) glide.Advance(count);
    wetShare.Advance(count);
}

void PlanarCrossFeed::Render(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                             std::uint32_t frames)
{
    // A piece ends where a glide lands, so that the next one starts on the exact value.
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t count = std::min(FramesToLanding(), frames - done);
        if (count == chunkFrames) Interleave(inLeft + done, inRight + done, scratch, chunkFrames);
        else Interleave(inLeft + done, inRight + done, scratch, count);
        RenderPiece(count);
        if (outLeft == outRight) DeinterleaveToOne(scratch, outLeft + done, count);
        else if (count == chunkFrames) Deinterleave(scratch, outLeft + done, outRight + done, chunkFrames);
        else Deinterleave(scratch, outLeft + done, outRight + done, count);
        AdvanceGlides(count);
        done += count;
    }
}

void PlanarCrossFeed::RunPorts(float* const* ports, std::uint64_t frames)
{
    for (std::uint32_t p = portFirstControl; p < pluginPortCount; ++p) {
        if (ports[p] == nullptr) continue;
        const std::uint32_t param = ParamOfPort(p);
        const float display = DisplayOfPortValue(param, *ports[p]);
        if (holdNextRun) SetDisplayValue(param, display);
        else GlideDisplayValue(param, display);
    }
    holdNextRun = false;
    const float* inLeft = ports[portInLeft];
    const float* inRight = ports[portInRight];
    float* outLeft = ports[portOutLeft];
    float* outRight = ports[portOutRight];
    if (inLeft == nullptr || inRight == nullptr || outLeft == nullptr || outRight == nullptr) return;
    // A run longer than the effect's 32-bit frame counts is rendered in parts.
    while (frames > 0) {
        const std::uint32_t part = frames > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(frames);
        Render(inLeft, inRight, outLeft, outRight, part);
        inLeft += part;
        inRight += part;
        outLeft += part;
        outRight += part;
        frames -= part;
    }
}

}  // namespace corvane
