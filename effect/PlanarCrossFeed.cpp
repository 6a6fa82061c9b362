// The cross-feed on separate left and right buffers, held or gliding, rendered on
// the buffers themselves.
#include "effect/PlanarCrossFeed.h"

#include "effect/ParamTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace corvane {

namespace {

// `count` floats from a and from b are the same memory or do not overlap.
bool SameOrApart(const float* a, const float* b, std::uint32_t count)
{
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(a);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t bytes = static_cast<std::uintptr_t>(count) * sizeof(float);
    return from == to || from + bytes <= to || to + bytes <= from;
}

// The buffers the effect's planar law takes as they are: each output the same
// memory as an input or apart from both, the outputs one buffer or apart.
bool SameOrApartBuffers(const float* inLeft, const float* inRight, const float* outLeft, const float* outRight,
                        std::uint32_t frames)
{
    return SameOrApart(outLeft, inLeft, frames) && SameOrApart(outLeft, inRight, frames) &&
           SameOrApart(outRight, inLeft, frames) && SameOrApart(outRight, inRight, frames) &&
           SameOrApart(outLeft, outRight, frames);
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

std::uint32_t PlanarCrossFeed::WholeRate(double sampleRate)
{
    if (!(sampleRate > 0.0) || sampleRate > 4.0e9) return 0;
    return static_cast<std::uint32_t>(std::lround(sampleRate));
}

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
    if (InternalOf(index, display, internal)) HoldInternal(index, internal);
}

void PlanarCrossFeed::GlideDisplayValue(std::uint32_t index, float display)
{
    float internal;
    if (InternalOf(index, display, internal)) GlideInternal(index, internal);
}

void PlanarCrossFeed::HoldInternal(std::uint32_t index, float internal)
{
    value[index].Hold(internal);
    if (index == paramBypass) wetShare.Hold(WetShareOf(internal));
}

void PlanarCrossFeed::GlideInternal(std::uint32_t index, float internal)
{
    if (ParamTableRow(index).info.mpType != MPT_FLOAT) {
        // Switches change at once; the bypass switch's audio crossfades instead.
        value[index].Hold(internal);
        if (index == paramBypass) wetShare.GlideTo(WetShareOf(internal), glideFrames);
        return;
    }
    value[index].GlideTo(internal, glideFrames);
}

bool PlanarCrossFeed::PortInternal(std::uint32_t index, float display, float& internal)
{
    std::uint32_t bits;
    std::memcpy(&bits, &display, sizeof bits);
    PortMemo& memo = portMemo[index];
    if (!memo.known || memo.displayBits != bits) {
        memo.known = true;
        memo.displayBits = bits;
        memo.valid = InternalOf(index, display, memo.internal);
    }
    internal = memo.internal;
    return memo.valid;
}

float PlanarCrossFeed::InternalValue(std::uint32_t index) const
{
    return index < paramCount ? value[index].Target() : 0.0f;
}

void PlanarCrossFeed::Activate() { holdNextRun = true; }

bool PlanarCrossFeed::Gliding() const
{
    for (const ParamGlide& glide : value)
        if (glide.FramesLeft() != 0) return true;
    return wetShare.FramesLeft() != 0;
}

std::uint32_t PlanarCrossFeed::FramesToLanding() const
{
    std::uint32_t frames = chunkFrames;
    for (const ParamGlide& glide : value)
        if (glide.FramesLeft() != 0) frames = std::min(frames, glide.FramesLeft());
    if (wetShare.FramesLeft() != 0) frames = std::min(frames, wetShare.FramesLeft());
    return frames;
}

PieceParams PlanarCrossFeed::PieceNow() const
{
    // Each value starts the piece where its glide is and moves by its slope: the
    // effect divides a slope by the rate once more, so a change per frame d is a
    // slope of d × rate. Held values have slope 0 and render as they always have.
    PieceParams piece;
    for (DWORD index = 0; index < paramCount; ++index) {
        piece.param[index].value = value[index].Value();
        piece.param[index].slope = value[index].PerFrame() * sampleRate;
    }
    return piece;
}

void PlanarCrossFeed::RenderPiece(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                  std::uint32_t count)
{
    PieceParams piece = PieceNow();
    const auto frames = static_cast<std::int32_t>(count);
    if (wetShare.FramesLeft() == 0) {
        RenderCrossFeedPlanar(inLeft, inRight, outLeft, outRight, frames, sampleRate, piece);
        return;
    }
    // Crossfading: the processed frames, then out = (1 − m)·dry + m·wet with the
    // processed share m moving on its line frame by frame (in double, rounded to
    // float once). At m = 0 that is the input exactly, at m = 1 the processed frame.
    std::copy(inLeft, inLeft + count, dryLeft);
    std::copy(inRight, inRight + count, dryRight);
    piece.param[paramBypass].value = 0.0f;
    RenderCrossFeedPlanar(inLeft, inRight, outLeft, outRight, frames, sampleRate, piece);
    // One output buffer holds the processed right channel, and gets the right mix.
    const bool oneOutput = outLeft == outRight;
    for (std::uint32_t k = 0; k < count; ++k) {
        const double m = wetShare.ValueAt(k);
        if (!oneOutput) outLeft[k] = static_cast<float>((1.0 - m) * dryLeft[k] + m * outLeft[k]);
        outRight[k] = static_cast<float>((1.0 - m) * dryRight[k] + m * outRight[k]);
    }
}

void PlanarCrossFeed::AdvanceGlides(std::uint32_t count)
{
    for (ParamGlide& glide : value) glide.Advance(count);
    wetShare.Advance(count);
}

void PlanarCrossFeed::RenderPieces(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                   std::uint32_t frames)
{
    // A piece ends where a glide lands, so that the next one starts on the exact value.
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t count = std::min(FramesToLanding(), frames - done);
        RenderPiece(inLeft + done, inRight + done, outLeft + done, outRight + done, count);
        AdvanceGlides(count);
        done += count;
    }
}

void PlanarCrossFeed::RenderStaged(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                   std::uint32_t frames)
{
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t count = std::min(FramesToLanding(), frames - done);
        std::copy(inLeft + done, inLeft + done + count, stagedLeft);
        std::copy(inRight + done, inRight + done + count, stagedRight);
        RenderPiece(stagedLeft, stagedRight, stagedLeft, stagedRight, count);
        for (std::uint32_t k = 0; k < count; ++k) {
            outLeft[done + k] = stagedLeft[k];
            outRight[done + k] = stagedRight[k];
        }
        AdvanceGlides(count);
        done += count;
    }
}

void PlanarCrossFeed::Render(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                             std::uint32_t frames)
{
    if (frames == 0) return;
    if (!SameOrApartBuffers(inLeft, inRight, outLeft, outRight, frames)) {
        RenderStaged(inLeft, inRight, outLeft, outRight, frames);
        return;
    }
    // Held values render alike in one pass or in pieces (but for a weight of −0,
    // which the pieces renew at every piece's first frame): no glide, no pieces.
    if (!Gliding()) {
        const PieceParams piece = PieceNow();
        if (RendersAlikeInParts(piece)) {
            for (std::uint32_t done = 0; done < frames;) {
                const std::uint32_t part = std::min<std::uint32_t>(frames - done, 0x40000000u);
                RenderCrossFeedPlanar(inLeft + done, inRight + done, outLeft + done, outRight + done,
                                      static_cast<std::int32_t>(part), sampleRate, piece);
                done += part;
            }
            return;
        }
    }
    RenderPieces(inLeft, inRight, outLeft, outRight, frames);
}

void PlanarCrossFeed::TakeDisplayValues(const float* display)
{
    for (std::uint32_t param = 0; param < paramCount; ++param) {
        float internal;
        if (!PortInternal(param, display[param], internal)) continue;
        if (holdNextRun) HoldInternal(param, internal);
        else GlideInternal(param, internal);
    }
    holdNextRun = false;
}

void PlanarCrossFeed::RunPorts(float* const* ports, std::uint64_t frames)
{
    // An unconnected control port leaves its parameter as it is.
    float display[paramCount];
    for (std::uint32_t param = 0; param < paramCount; ++param) {
        const float* port = ports[portFirstControl + param];
        display[param] = port != nullptr ? DisplayOfPortValue(param, *port) : std::numeric_limits<float>::quiet_NaN();
    }
    TakeDisplayValues(display);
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
