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

}  // namespace corvane
