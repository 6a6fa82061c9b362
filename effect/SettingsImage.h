// The settings data that follows the settings stream's text header, as bytes: a
// count of pairs, then each pair's parameter slot and display value. Every field is
// 32 bits, little-endian; a value is the bit pattern of its float.
#pragma once

#include "effect/ParamTable.h"

#include <cstddef>
#include <cstdint>

namespace corvane {

struct SettingsPair {
    std::uint32_t slot;
    float value;
};

class SettingsImage {
public:
    static constexpr std::size_t countBytes = 4;
    static constexpr std::size_t pairBytes = 8;
    // What the plug-in writes: the count and one pair for every slot of the table.
    static constexpr std::size_t writtenBytes = countBytes + paramSlotCount * pairBytes;

    // The image of the display values of slots 0 to 7, in slot order.
    static SettingsImage Of(const float (&values)[paramSlotCount]);
    const unsigned char* Bytes() const { return bytes; }

    // The count at `at` (countBytes bytes) and the pair at `at` (pairBytes bytes).
    static std::uint32_t ReadCount(const unsigned char* at);
    static SettingsPair ReadPair(const unsigned char* at);

private:
    unsigned char bytes[writtenBytes] = {};
};

}  // namespace corvane
