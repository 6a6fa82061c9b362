// The cross-feed mix of a piece whose four weights hold for every frame, on
// interleaved frames and on separate channel buffers, each in a plain form and in
// vector forms chosen at run time; all give the same bits.
#pragma once

#include <cstdint>

namespace corvane {

// The weights of a piece in the forms the mix uses. A float times a float is
// exact in double, so gL·L·gL rounded to double equals (gL·gL)·L rounded to
// double: each gain is squared once. 1 − s is formed in double exactly as the
// frame-by-frame law forms it.
//
// Where both squares are floats themselves (unity gain, and every gain of at most
// 12 significant bits), float(gL·gL·L) is a single float product: the exact
// product has at most 48 bits, so its rounding to double is exact and the one
// rounding left is the float multiply's own.
struct HeldWeights {
    double gainL2;          // gL·gL
    double gainR2;          // gR·gR
    double keepL;           // 1 − sL: the left input's share of the left output
    double keepR;           // 1 − sR: the right input's share of the right output
    double sendL;           // sL: the left input's share of the right output
    double sendR;           // sR: the right input's share of the left output
    bool squaresAreFloats;  // gainL2 and gainR2 are exactly gainL2f and gainR2f
    float gainL2f;
    float gainR2f;

    static HeldWeights Of(float gL, float gR, float sL, float sR);
};

// Mixes `frames` interleaved stereo frames from src into dst:
//     tL = float(gL·gL·L)          tR = float(gR·gR·R)
//     dst left  = float((1 − sL)·tL + sR·tR)
//     dst right = float((1 − sR)·tR + sL·tL)      (products and sums in double)
// src and dst are the same memory or do not overlap. No alignment is needed.
using HeldMixFunction = void (*)(const float* src, float* dst, std::int32_t frames, const HeldWeights& weights);

struct HeldMixForm {
    const char* name;
    HeldMixFunction mix;
};

// The forms this processor can run, plain first and the widest last; at most 4.
// Lets tests hold every form against the law. Returns the count.
int AvailableHeldMixForms(HeldMixForm* forms);

// The widest available form; falls back to the plain one when src and dst
// overlap without being the same memory. Allocates nothing, takes no lock.
void MixHeld(const float* src, float* dst, std::int32_t frames, const HeldWeights& weights);

// The same mix on separate channel buffers: frame k is (inLeft[k], inRight[k]) and
// its outputs go to outLeft[k] and outRight[k], with the bits MixHeld gives the
// frames interleaved. Each output is the same memory as an input or apart from
// both inputs (a host may render in place, or each channel onto the other's
// input); the two outputs are apart, or one buffer, which then holds the right
// output. No alignment is needed.
using PlanarHeldMixFunction = void (*)(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                       std::int32_t frames, const HeldWeights& weights);

struct PlanarHeldMixForm {
    const char* name;
    PlanarHeldMixFunction mix;
};

// As AvailableHeldMixForms, for the forms on separate channel buffers; at most 4.
int AvailablePlanarHeldMixForms(PlanarHeldMixForm* forms);

// The widest available form on separate channel buffers; buffers that overlap in
// part, outside the contract above, are mixed frame by frame by the plain form
// (both samples of a frame read, then the left output written, then the right).
// Allocates nothing, takes no lock.
void MixHeldPlanar(const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::int32_t frames,
                   const HeldWeights& weights);

}  // namespace corvane
