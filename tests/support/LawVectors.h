// Hard inputs of the cross-feed law with the output bits it must give, computed
// outside the build (tests/support/law_vectors.py), so that the law and the
// processor are held against numbers that no build of theirs produced.
#pragma once

#include <cstdint>
#include <cstring>

namespace corvane {

// One frame through weights held for it. All values are float bit patterns.
struct LawVector {
    const char* what;
    std::uint32_t displays[4];  // GainL, GainR, PanL, PanR in display units
    std::uint32_t weights[4];   // gL, gR, sL, sR that these settings give
    std::uint32_t frame[2];     // left, right input
    std::uint32_t output[2];    // left, right output
};

extern const LawVector lawVectors[];
extern const int lawVectorCount;

inline float FloatOfBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline std::uint32_t BitsOfFloat(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace corvane
