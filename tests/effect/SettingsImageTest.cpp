// The settings data as bytes: little-endian 32-bit fields whatever the machine,
// written in slot order and read back pair by pair.
#include "effect/SettingsImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace corvane;

namespace {

// Checks the byte layout of SettingsImage. Of writes a 32-bit count, then one (slot, value) pair
// per slot in slot order, with every field little-endian. ReadCount and ReadPair decode such
// fields from any bytes.
TEST(SettingsImageTest, WritesTheCountThenEverySlotWithItsValueInLittleEndianOrder)
{
    const float values[paramSlotCount] = {1.0f,  10.0f, -2.5f, 0.0f,
                                          50.0f, 1.0f,  0.0f,  std::numeric_limits<float>::quiet_NaN()};
    const SettingsImage image = SettingsImage::Of(values);
    // The offsets below assume a 4-byte count and 8-byte pairs, so pair n starts at byte 4 + 8n:
    // slot 2 at byte 20 and slot 4 at byte 36.
    ASSERT_EQ(SettingsImage::countBytes + paramSlotCount * SettingsImage::pairBytes, SettingsImage::writtenBytes);
    const unsigned char* bytes = image.Bytes();

    // The count fits in the low byte, so a little-endian field holds it first and zeros after it.
    const unsigned char count[] = {paramSlotCount, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes, count, 4));
    // Slot 2 holds -2.5: 0xC0200000.
    const unsigned char third[] = {2, 0, 0, 0, 0x00, 0x00, 0x20, 0xC0};
    EXPECT_EQ(0, std::memcmp(bytes + 4 + 2 * 8, third, 8));
    // Slot 4 holds 50: 0x42480000.
    const unsigned char fifth[] = {4, 0, 0, 0, 0x00, 0x00, 0x48, 0x42};
    EXPECT_EQ(0, std::memcmp(bytes + 4 + 4 * 8, fifth, 8));
}

TEST(SettingsImageTest, ReadsWhatItWroteAndFieldsOfAnyValue)
{
    const float values[paramSlotCount] = {0.0f,  20.0f, -0.0f, 40.0f,
                                          10.0f, 1.0f,  0.0f,  std::numeric_limits<float>::infinity()};
    const SettingsImage image = SettingsImage::Of(values);
    EXPECT_EQ(paramSlotCount, SettingsImage::ReadCount(image.Bytes()));
    for (std::uint32_t slot = 0; slot < paramSlotCount; ++slot) {
        const SettingsPair pair = SettingsImage::ReadPair(image.Bytes() + 4 + slot * 8);
        EXPECT_EQ(slot, pair.slot);
        // The sign is checked on its own because -0.0 in slot 2 compares equal to 0.0, and only
        // the sign bit tells them apart.
        EXPECT_EQ(std::signbit(values[slot]), std::signbit(pair.value)) << slot;
        EXPECT_EQ(values[slot], pair.value) << slot;
    }

    // No writer produces these bytes. The readers return the fields as they stand: the largest
    // count and slot, and a value the test expects to be NaN.
    const unsigned char hostile[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x80, 0x7F};
    EXPECT_EQ(0xFFFFFFFFu, SettingsImage::ReadCount(hostile));
    const SettingsPair pair = SettingsImage::ReadPair(hostile);
    EXPECT_EQ(0xFFFFFFFFu, pair.slot);
    EXPECT_TRUE(std::isnan(pair.value));
}

}  // namespace
