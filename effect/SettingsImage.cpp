// The settings data as bytes.
#include "effect/SettingsImage.h"

#include <cstring>

namespace corvane {

namespace {

void PutWord(std::uint32_t word, unsigned char* at)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(word >> (8 * i));
}

std::uint32_t Word(const unsigned char* at)
{
    std::uint32_t word = 0;
    for (int i = 3; i >= 0; --i) word = word << 8 | at[i];
    return word;
}

}  // namespace

SettingsImage SettingsImage::Of(const float (&values)[paramSlotCount])
{
    SettingsImage image;
    PutWord(paramSlotCount, image.bytes);
    for (std::uint32_t slot = 0; slot < paramSlotCount; ++slot) {
        unsigned char* pair = image.bytes + countBytes + slot * pairBytes;
        std::uint32_t bits;
        std::memcpy(&bits, &values[slot], sizeof bits);
        PutWord(slot, pair);
        PutWord(bits, pair + 4);
    }
    return image;
}

std::uint32_t SettingsImage::ReadCount(const unsigned char* at) { return Word(at); }

SettingsPair SettingsImage::ReadPair(const unsigned char* at)
{
    const std::uint32_t bits = Word(at + 4);
    SettingsPair pair{Word(at), 0.0f};
    std::memcpy(&pair.value, &bits, sizeof pair.value);
    return pair;
}

}  // namespace corvane
