// Conversions between the display values hosts see and the internal values the
// engine computes with.
#include "effect/ParamDescriptor.h"
#include "effect/ParamTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace corvane;

namespace {

std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct ConversionCase {
    DWORD index;
    float display;
    float internal;
};

TEST(DisplayToInternal, MapsTheWorkedValuesAndBack)
{
    const ConversionCase cases[] = {
        {paramGainR, 10.0f, 1.0f},  // 10/20 of [0, 2]
        {paramGainR, 20.0f, 2.0f},  // the top of the range
        {paramGainL, 0.0f, 0.0f},
        {paramPanR, 40.0f, static_cast<float>(40.0 / 50.0)},  // 0.8
        {paramPanL, 10.0f, static_cast<float>(10.0 / 50.0)},  // 0.2
        {paramBypass, 1.0f, 1.0f},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.display);
        const ParamDescriptor& row = ParamTableRow(c.index);
        EXPECT_EQ(c.internal, DisplayToInternal(row, c.display));
        EXPECT_EQ(c.display, InternalToDisplay(row, c.internal));
    }
}

TEST(DisplayToInternal, SwitchIsOnFromOneHalfUp)
{
    const ConversionCase cases[] = {
        {paramBypass, 0.49f, 0.0f},
        {paramBypass, 0.4999f, 0.0f},
        {paramBypass, 0.5f, 1.0f},
        {paramXGain, 0.7f, 1.0f},  // a host sending 0.7 switches the link on
        {paramXPan, -3.0f, 0.0f},
        {paramXPan, 12.0f, 1.0f},
        {paramBypass, std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.display);
        const ParamDescriptor& row = ParamTableRow(c.index);
        EXPECT_EQ(c.internal, DisplayToInternal(row, c.display));
        // Reading a switch back gives its internal value unchanged.
        EXPECT_EQ(c.internal, InternalToDisplay(row, c.internal));
    }
}

TEST(DisplayToInternal, ValuesOutsideTheRangeAreNotClamped)
{
    const ConversionCase cases[] = {
        {paramGainR, 30.0f, 3.0f},    // 30/20 of [0, 2]
        {paramGainL, -10.0f, -1.0f},  // -10/20 of [0, 2]
        {paramPanR, 100.0f, 2.0f},    // 100/50 of [0, 1]
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.display);
        const ParamDescriptor& row = ParamTableRow(c.index);
        EXPECT_EQ(c.internal, DisplayToInternal(row, c.display));
        EXPECT_EQ(c.display, InternalToDisplay(row, c.internal));
    }
}

TEST(DisplayToInternal, AFiniteValueNearTheFloatLimitStaysFiniteBothWays)
{
    // PanR's display is 50 times its internal value: the largest float, divided by 50
    // and rounded to float, can come back a hair above the largest float, which must
    // not round to an infinity. A row whose internal range is 1,000 times its display
    // range takes a large display value past the limit on the way in.
    const float largest = std::numeric_limits<float>::max();
    const ParamDescriptor& panR = ParamTableRow(paramPanR);
    for (float display : {largest, -largest}) {
        SCOPED_TRACE(display);
        const float internal = DisplayToInternal(panR, display);
        EXPECT_TRUE(std::isfinite(internal));
        EXPECT_EQ(display, InternalToDisplay(panR, internal));
    }
    ParamDescriptor wide{};
    wide.info.mpType = MPT_FLOAT;
    wide.info.mpdMaxValue = 1.0f;
    wide.internalMax = 1000.0f;
    EXPECT_EQ(largest, DisplayToInternal(wide, largest / 10.0f));
    EXPECT_EQ(-largest, DisplayToInternal(wide, -largest / 10.0f));
    wide.info.mpType = MPT_INT;
    EXPECT_EQ(largest, DisplayToInternal(wide, largest / 10.0f));
    // Infinities and NaN stay what they are.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), DisplayToInternal(panR, std::numeric_limits<float>::infinity()));
    EXPECT_TRUE(std::isnan(InternalToDisplay(panR, std::numeric_limits<float>::quiet_NaN())));
}

TEST(DisplayToInternal, IntegerTypesRoundHalfUpOnlyOnTheWayIn)
{
    // Display 0..10 onto internal 0..100: display 0.25 is 2.5, rounded to 3.
    ParamDescriptor counter{};
    counter.info.mpType = MPT_INT;
    counter.info.mpdMaxValue = 10.0f;
    counter.internalMax = 100.0f;
    EXPECT_EQ(3.0f, DisplayToInternal(counter, 0.25f));
    EXPECT_EQ(2.0f, DisplayToInternal(counter, 0.24f));    // 2.4
    EXPECT_EQ(-2.0f, DisplayToInternal(counter, -0.25f));  // floor(-2.5 + 0.5)
    counter.info.mpType = MPT_ENUM;
    EXPECT_EQ(3.0f, DisplayToInternal(counter, 0.25f));
    // On the way back nothing is rounded: internal 2.5 is display 0.25.
    EXPECT_EQ(0.25f, InternalToDisplay(counter, 2.5f));
}

TEST(DisplayToInternal, SpareRowIsNotANumberWhateverTheValue)
{
    const ParamDescriptor& spare = ParamTableRow(paramSpare);
    for (float display : {0.0f, 1.0f, -7.5f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(display);
        const float internal = DisplayToInternal(spare, display);
        EXPECT_TRUE(std::isnan(internal));
        EXPECT_TRUE(std::isnan(InternalToDisplay(spare, internal)));
        EXPECT_TRUE(std::isnan(InternalToDisplay(spare, display)));
    }
}

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
TEST(DisplayToInternal, SpareRowGivesTheProcessorsDefaultNaNBits)
{
    // Zero divided by zero at run time yields the negative quiet NaN on x86,
    // float bits 0xFFC00000, and reading it back keeps those bits.
    const ParamDescriptor& spare = ParamTableRow(paramSpare);
    const float internal = DisplayToInternal(spare, 0.0f);
    EXPECT_EQ(0xFFC00000u, Bits(internal));
    EXPECT_EQ(0xFFC00000u, Bits(InternalToDisplay(spare, internal)));
    EXPECT_EQ(0xFFC00000u, Bits(DisplayToInternal(spare, 5.0f)));
}
#endif

}  // namespace
