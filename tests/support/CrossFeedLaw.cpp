// The plain cross-feed law and test audio for exactness tests.
#include "support/CrossFeedLaw.h"

// GCC 12's straight-line vectorizer, pairing the left and right halves of a
// frame, drops the rounding of a double product to float when the float is
// widened again at once (float(x)·y computed as x·y). The law rounds there, so
// that pass is off in this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-tree-slp-vectorize")
#endif

#include <cstring>
#include <random>

namespace corvane {

void ApplyCrossFeedLaw(const float* src, float* dst, LONG frames, LawState w)
{
    for (LONG k = 0; k < frames; ++k) {
        const float left = src[2 * k];
        const float right = src[2 * k + 1];
        const float tL = static_cast<float>(static_cast<double>(w.gL) * left * w.gL);
        const float tR = static_cast<float>(static_cast<double>(w.gR) * right * w.gR);
        dst[2 * k] = static_cast<float>((1.0 - w.sL) * tL + static_cast<double>(w.sR) * tR);
        dst[2 * k + 1] = static_cast<float>((1.0 - w.sR) * tR + static_cast<double>(w.sL) * tL);
        w.gL = static_cast<float>(w.gL - w.incGL);
        w.gR = static_cast<float>(w.gR - w.incGR);
        w.sR = static_cast<float>(w.sR - w.incSR);
        w.sL = static_cast<float>(w.sL + w.incSL);
        w.incGL += w.stepGL;
        w.incGR += w.stepGR;
        w.incSR += w.stepSR;
        w.incSL += w.stepSL;
    }
}

std::vector<float> TestAudio(std::size_t count, std::uint32_t seed)
{
    std::mt19937 bits(seed);
    std::vector<float> audio(count);
    for (float& sample : audio) {
        const std::uint32_t kind = bits() % 16;
        const std::uint32_t sign = bits() & 0x80000000u;
        const std::uint32_t mantissa = bits() & 0x007FFFFFu;
        std::uint32_t exponent = 0;
        if (kind < 11) exponent = 100 + bits() % 27;                                           // 2^-27 to below 1
        else if (kind < 14) exponent = 67 + bits() % 121;                                      // 2^-60 to 2^60
        else if (kind == 14) exponent = 0;                                                     // a subnormal
        const std::uint32_t pattern = kind == 15 ? sign : (sign | exponent << 23 | mantissa);  // kind 15: ±0
        std::memcpy(&sample, &pattern, sizeof sample);
    }
    return audio;
}

}  // namespace corvane
