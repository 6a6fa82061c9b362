// The cross-feed on plain float arrays: a gain per input channel, then each channel
// shared between the two outputs by its own pan. Every host binding renders with it.
#pragma once

#include "effect/ParamTable.h"

#include <cstdint>

namespace corvane {

// Where one parameter's internal value starts in a piece and how it moves: its
// slope and the change of that slope, each per sample as an envelope gives them.
struct ParamMotion {
    float value = 0.0f;
    double slope = 0.0;
    double slopeStep = 0.0;
};

// The parameters of one piece, indexed by ParamIndex. A host that holds its values
// leaves the slopes at 0.
struct PieceParams {
    ParamMotion param[paramCount];
};

// Renders `frames` interleaved frames of `channels` 32-bit float channels from
// input into output, which are the same memory or do not overlap. Above 0.5 the
// bypass switch passes the audio through unchanged, and so does anything but
// stereo input; otherwise, for each frame (L, R), with the gains gL = 2 − GainL,
// gR = 2 − GainR and the shares sL = PanL (left input sent right) and
// sR = 1 − PanR (right input sent left):
//
//     tL = gL·L·gL                    tR = gR·R·gR            (rounded to float)
//     left  out = (1 − sL)·tL + sR·tR
//     right out = (1 − sR)·tR + sL·tL                         (mixed in double)
//
// The weights are floats that move by their slopes, divided by sampleRate once
// more, after every frame (rounded to float each time); a rate of 0 holds them.
// Allocates nothing, takes no lock, keeps no state.
void RenderCrossFeed(const float* input, float* output, std::int32_t frames, int channels, std::uint32_t sampleRate,
                     const PieceParams& piece);

// The same law, with the same operations and bits frame by frame, on separate
// channel buffers: frame k is (inLeft[k], inRight[k]), its outputs go to
// outLeft[k] and outRight[k]. Each output is the same memory as an input (in
// place, or onto the other channel's input) or apart from both inputs; the two
// outputs are apart, or one buffer, which then holds the right output. Bypassed,
// the audio passes through. Allocates nothing, takes no lock, keeps no state.
void RenderCrossFeedPlanar(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                           std::int32_t frames, std::uint32_t sampleRate, const PieceParams& piece);

// True when rendering `piece` in parts, each part starting from the piece's
// values, gives the bits of rendering it whole: the bypass passes the audio, or
// no weight moves and every weight keeps its exact value from frame to frame
// (a weight of −0, which the first frame's step of 0 turns into +0, does not).
bool RendersAlikeInParts(const PieceParams& piece);

}  // namespace corvane
