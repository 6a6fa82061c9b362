// The cross-feed law written out plainly, frame by frame, as the reference that
// the processor's faster forms are held against; and test audio to feed it.
#pragma once

#include "platform/com.h"

#include <cstdint>
#include <vector>

namespace corvane {

// The four running weights at the start of a piece and how each moves per frame.
struct LawState {
    float gL, gR, sL, sR;                   // gL = 2 − GainL, gR = 2 − GainR, sL = PanL, sR = 1 − PanR
    double incGL, incGR, incSL, incSR;      // per-frame increments
    double stepGL, stepGR, stepSL, stepSR;  // change of each increment per frame
};

// For each frame (L, R): tL = float(gL·L·gL), tR = float(gR·R·gR); left out =
// float((1 − sL)·tL + sR·tR), right out = float((1 − sR)·tR + sL·tL), mixed in
// double; then gL, gR and sR fall and sL rises by their increments, each weight
// rounded to float again, and every increment grows by its step. Both samples of
// a frame are read before either is written.
void ApplyCrossFeedLaw(const float* src, float* dst, LONG frames, LawState state);

// `count` floats from a fixed seed: mostly audio between −1 and 1, with zeros of
// both signs, subnormals and magnitudes from 2^-60 to 2^60 mixed in; no NaN.
std::vector<float> TestAudio(std::size_t count, std::uint32_t seed);

}  // namespace corvane
