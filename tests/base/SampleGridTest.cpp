// Conversions between reference time and frames land on the frame the arithmetic
// says, on every build: whole seconds on whole seconds' worth of frames, halves
// rounded up, negative values toward zero, and the 64-bit range saturated.
#include "base/SampleGrid.h"

#include <gtest/gtest.h>

#include <limits>

using namespace corvane;

namespace {

constexpr REFERENCE_TIME second = 10000000;
constexpr LONGLONG latest = std::numeric_limits<LONGLONG>::max();
constexpr LONGLONG earliest = std::numeric_limits<LONGLONG>::min();

// The same grid made from the integer rate and from samples per unit, the form
// the envelopes receive it in.
struct Grids {
    SampleGrid fromRate;
    SampleGrid fromSamplesPerUnit;
};

Grids GridsOf(LONG rate) { return Grids{SampleGrid(rate), SampleGrid::OfSamplesPerUnit(rate / 10000000.0)}; }

TEST(SampleGridTest, WholeSecondsAreWholeSecondsWorthOfFramesAndBackAt44100And48000)
{
    // 2 s at 44.1 kHz is the case extended precision gets wrong: 2e7 · 0.00441
    // is 88199.999999999997 there.
    const LONG rates[] = {44100, 48000};
    const LONGLONG seconds[] = {0, 1, 2, 3, 7, 10, 59, 60, 3600, 86400};
    for (const LONG rate : rates) {
        const Grids grids = GridsOf(rate);
        for (const SampleGrid& grid : {grids.fromRate, grids.fromSamplesPerUnit}) {
            for (const LONGLONG s : seconds) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, " << s << " s");
                EXPECT_EQ(s * rate, grid.FrameAt(s * second));
                EXPECT_EQ(s * rate, grid.FramesBefore(s * second));
                EXPECT_EQ(s * second, grid.TimeAt(s * rate));
            }
        }
    }
}

struct TimeCase {
    LONG rate;
    REFERENCE_TIME time;
    LONGLONG frameAt;       // trunc(t · rate / 10^7 + 0.5)
    LONGLONG framesBefore;  // trunc(t · rate / 10^7)
};

TEST(SampleGridTest, InstantsRoundHalvesUpAndTruncateTowardZero)
{
    const TimeCase cases[] = {
        {44100, 50000, 221, 220},     // 220.5
        {44100, -50000, -220, -220},  // -220.5 + 0.5
        {44100, -1, 0, 0},            // -0.00441
        {44100, -3000, -12, -13},     // -13.23
        {44100, 1, 0, 0},             // 0.00441
        {44100, 113, 0, 0},           // 0.49833
        {44100, 114, 1, 0},           // 0.50274
        {48000, 3125, 15, 15},        // 15 exactly
        {48000, 3124, 15, 14},        // 14.9952
        {1, 5000000, 1, 0},           // 0.5
        {0, 123456789, 0, 0},
        {-44100, second, -44099, -44100},  // -44100 + 0.5
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz at " << c.time);
        const Grids grids = GridsOf(c.rate);
        for (const SampleGrid& grid : {grids.fromRate, grids.fromSamplesPerUnit}) {
            EXPECT_EQ(c.frameAt, grid.FrameAt(c.time));
            EXPECT_EQ(c.framesBefore, grid.FramesBefore(c.time));
        }
    }
}

struct FrameCase {
    LONG rate;
    LONGLONG frame;
    REFERENCE_TIME time;  // trunc(n · 10^7 / rate + 0.5)
};

TEST(SampleGridTest, FramesBeginAtTheNearestInstantWithHalvesRoundedUp)
{
    const FrameCase cases[] = {
        {44100, 1, 227},               // 226.757
        {44100, 441, 100000},          // exactly
        {44100, -1, -226},             // -226.757 + 0.5
        {3, 1, 3333333},               // 3333333.33
        {3, 2, 6666667},               // 6666666.67
        {20000000, 1, 1},              // 0.5
        {20000000, -1, 0},             // -0.5 + 0.5
        {-48000, 48000, -second + 1},  // -10^7 + 0.5
        {0, 5, latest},
        {0, -5, earliest},
        {0, 0, 0},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, frame " << c.frame);
        const Grids grids = GridsOf(c.rate);
        EXPECT_EQ(c.time, grids.fromRate.TimeAt(c.frame));
        if (c.rate != 0) {
            EXPECT_EQ(c.time, grids.fromSamplesPerUnit.TimeAt(c.frame));
        }
    }
}

TEST(SampleGridTest, ResultsBeyondThe64BitRangeSaturate)
{
    const SampleGrid grid(44100);
    EXPECT_EQ(latest, grid.TimeAt(latest));
    EXPECT_EQ(earliest, grid.TimeAt(earliest));
    // (2^63 - 1) · 44100 / 10^7 = 40675070682529560.7... fits: nothing saturates there.
    EXPECT_EQ(40675070682529561, grid.FrameAt(latest));
    EXPECT_EQ(-40675070682529560, grid.FrameAt(earliest + 1));

    const SampleGrid fastest(std::numeric_limits<LONG>::max());
    EXPECT_EQ(latest, fastest.FrameAt(latest));
    EXPECT_EQ(earliest, fastest.FrameAt(earliest));
    EXPECT_EQ(latest, fastest.FramesBefore(latest));
}

TEST(SampleGridTest, ARateThatIsNoWholeNumberIsConvertedInFloatingPoint)
{
    // 2^-23 samples per unit (about 1.19 per second), where every step below is exact.
    const SampleGrid grid = SampleGrid::OfSamplesPerUnit(0x1p-23);
    EXPECT_EQ(2, grid.FrameAt(3 << 22));       // 1.5 + 0.5
    EXPECT_EQ(1, grid.FramesBefore(3 << 22));  // 1.5
    EXPECT_EQ(3 << 23, grid.TimeAt(3));        // 3 · 2^23 + 0.5
}

}  // namespace
