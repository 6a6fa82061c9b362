// The cross-feed law on plain float arrays, held or ramping.
#include "effect/CrossFeedEffect.h"

// GCC 12's straight-line vectorizer, pairing the left and right halves of a
// frame, drops the rounding of a double product to float when the float is
// widened again at once (float(x)·y computed as x·y). The law rounds there, so
// that pass is off in this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-tree-slp-vectorize")
#endif

#include "effect/HeldMix.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace corvane {

namespace {

// The held mix rounds exactly as the frame-by-frame law only where float and
// double arithmetic is carried out at its own width. On x87 code (32-bit builds
// without SSE arithmetic) intermediate results keep extended precision for as
// long as the compiler leaves them in registers, so there the law runs alone.
constexpr bool heldMixMatchesLaw = FLT_EVAL_METHOD == 0;

// A running weight: its value at the start of the piece, the amount it moves per
// frame, and how that amount changes per frame.
struct Ramp {
    double increment = 0.0;
    double step = 0.0;
};

// The per-frame movement of a parameter for this piece. The slopes are per
// sample; they are divided by the sample rate once more (r = 1/rate), so a weight
// keeps its start value unless it is close to 0. A rate of 0 gives a ramp of 0.
Ramp RampOf(const ParamMotion& motion, double r)
{
    Ramp ramp;
    ramp.increment = motion.slope * r;
    ramp.step = motion.slopeStep * r * r;
    return ramp;
}

// The float next to a finite positive `magnitude`, one step down (-1) or up (+1):
// positive floats are ordered as their bit patterns are. Above the largest
// float it is infinity.
float Neighbour(float magnitude, int step)
{
    std::uint32_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    bits = static_cast<std::uint32_t>(static_cast<std::int64_t>(bits) + step);
    float next;
    std::memcpy(&next, &bits, sizeof next);
    return next;
}

// True when a weight provably keeps its exact value through a piece of `frames`
// frames although its ramp moves it (w = float(w ∓ increment), increment += step,
// after every frame). Over the piece the increment never exceeds the reach below
// (the factor covers the rounding of up to 2^31 additions); a move of at most a
// quarter of the spacing to the nearest neighbouring float, taken in double and
// rounded to float, cannot reach the half-way point and lands on the weight
// again. A weight of +0 holds only while nothing moves it and no -0 turns up;
// infinities and NaNs are left to the frame-by-frame loop.
bool HoldsThroughPiece(float weight, const Ramp& ramp, std::int32_t frames)
{
    if (weight == 0.0f) {
        const auto positiveZero = [](double x) { return x == 0.0 && !std::signbit(x); };
        return !std::signbit(weight) && positiveZero(ramp.increment) && positiveZero(ramp.step);
    }
    if (!std::isfinite(weight)) return false;
    const float magnitude = std::fabs(weight);
    const float below = magnitude - Neighbour(magnitude, -1);
    const float above = Neighbour(magnitude, +1) - magnitude;
    const double gap = std::min(below, above);
    const double reach =
        (std::fabs(ramp.increment) + static_cast<double>(frames) * std::fabs(ramp.step)) * (1.0 + 0x1p-20);
    return reach <= gap / 4.0;
}

// Where a piece's frames come from and go to: interleaved frames, or separate
// channel buffers. Each gives the law a frame's two samples, takes its two
// outputs (left written first), and supplies the held mix and the pass-through
// for its layout.
struct InterleavedFrames {
    const float* input;
    float* output;
    int channels;  // what a pass-through copies per frame; the law takes stereo frames

    float Left(std::int32_t k) const { return input[2 * k]; }
    float Right(std::int32_t k) const { return input[2 * k + 1]; }
    void Store(std::int32_t k, float left, float right) const
    {
        output[2 * k] = left;
        output[2 * k + 1] = right;
    }
    void Mix(std::int32_t frames, const HeldWeights& weights) const { MixHeld(input, output, frames, weights); }
    void PassThrough(std::int32_t frames) const
    {
        if (input != output && channels > 0)
            std::memmove(output, input, static_cast<std::size_t>(frames) * channels * sizeof(float));
    }
};

struct PlanarFrames {
    const float* inLeft;
    const float* inRight;
    float* outLeft;
    float* outRight;

    float Left(std::int32_t k) const { return inLeft[k]; }
    float Right(std::int32_t k) const { return inRight[k]; }
    void Store(std::int32_t k, float left, float right) const
    {
        outLeft[k] = left;
        outRight[k] = right;
    }
    void Mix(std::int32_t frames, const HeldWeights& weights) const
    {
        MixHeldPlanar(inLeft, inRight, outLeft, outRight, frames, weights);
    }
    // Each channel is copied before its input can be overwritten by the other
    // channel's output; channels crossed both ways are swapped frame by frame.
    void PassThrough(std::int32_t frames) const
    {
        const auto copy = [frames](const float* from, float* to) {
            if (from != to) std::memmove(to, from, static_cast<std::size_t>(frames) * sizeof(float));
        };
        if (outLeft == outRight) {
            copy(inRight, outRight);
        } else if (outLeft != inRight) {
            copy(inLeft, outLeft);
            copy(inRight, outRight);
        } else if (outRight != inLeft) {
            copy(inRight, outRight);
            copy(inLeft, outLeft);
        } else {
            for (std::int32_t k = 0; k < frames; ++k) Store(k, Left(k), Right(k));
        }
    }
};

// The law for one layout; bypassed or not stereo, the audio passes through.
template <typename Frames>
void RenderLaw(const Frames& io, std::int32_t frames, bool passes, std::uint32_t sampleRate, const PieceParams& piece)
{
    if (frames <= 0) return;
    if (piece.param[paramBypass].value > 0.5f || passes) {
        io.PassThrough(frames);
        return;
    }

    float gR = 2.0f - piece.param[paramGainR].value;
    float gL = 2.0f - piece.param[paramGainL].value;
    float sR = 1.0f - piece.param[paramPanR].value;
    float sL = piece.param[paramPanL].value;

    const double r = sampleRate != 0 ? 1.0 / sampleRate : 0.0;
    Ramp rampGR = RampOf(piece.param[paramGainR], r);
    Ramp rampGL = RampOf(piece.param[paramGainL], r);
    Ramp rampSR = RampOf(piece.param[paramPanR], r);
    Ramp rampSL = RampOf(piece.param[paramPanL], r);

    // Away from 0 a weight's per-frame steps are far below its float spacing, so
    // the usual piece has four weights that hold: it gets the same bits from the
    // held mix. Anything else goes frame by frame.
    if (heldMixMatchesLaw && HoldsThroughPiece(gR, rampGR, frames) && HoldsThroughPiece(gL, rampGL, frames) &&
        HoldsThroughPiece(sR, rampSR, frames) && HoldsThroughPiece(sL, rampSL, frames)) {
        io.Mix(frames, HeldWeights::Of(gL, gR, sL, sR));
        return;
    }
    // Both samples of a frame are read before either is written, so in place is exact.
    for (std::int32_t k = 0; k < frames; ++k) {
        const float left = io.Left(k);
        const float right = io.Right(k);
        const float tL = static_cast<float>(static_cast<double>(gL) * left * gL);
        const float tR = static_cast<float>(static_cast<double>(gR) * right * gR);
        io.Store(k, static_cast<float>((1.0 - sL) * tL + static_cast<double>(sR) * tR),
                 static_cast<float>((1.0 - sR) * tR + static_cast<double>(sL) * tL));

        // Each weight moves the way its mapping goes: the gains and sR fall as
        // their parameters rise, sL rises with PanL.
        gR = static_cast<float>(gR - rampGR.increment);
        gL = static_cast<float>(gL - rampGL.increment);
        sR = static_cast<float>(sR - rampSR.increment);
        sL = static_cast<float>(sL + rampSL.increment);
        rampGR.increment += rampGR.step;
        rampGL.increment += rampGL.step;
        rampSR.increment += rampSR.step;
        rampSL.increment += rampSL.step;
    }
}

}  // namespace

void RenderCrossFeed(const float* input, float* output, std::int32_t frames, int channels, std::uint32_t sampleRate,
                     const PieceParams& piece)
{
    RenderLaw(InterleavedFrames{input, output, channels}, frames, channels < 2, sampleRate, piece);
}

void RenderCrossFeedPlanar(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                           std::int32_t frames, std::uint32_t sampleRate, const PieceParams& piece)
{
    RenderLaw(PlanarFrames{inLeft, inRight, outLeft, outRight}, frames, false, sampleRate, piece);
}

bool RendersAlikeInParts(const PieceParams& piece)
{
    if (piece.param[paramBypass].value > 0.5f) return true;
    for (const ParamIndex index : {paramGainR, paramGainL, paramPanR, paramPanL})
        if (piece.param[index].slope != 0.0 || piece.param[index].slopeStep != 0.0) return false;
    const Ramp still;
    return HoldsThroughPiece(2.0f - piece.param[paramGainR].value, still, 1) &&
           HoldsThroughPiece(2.0f - piece.param[paramGainL].value, still, 1) &&
           HoldsThroughPiece(1.0f - piece.param[paramPanR].value, still, 1) &&
           HoldsThroughPiece(piece.param[paramPanL].value, still, 1);
}

}  // namespace corvane
