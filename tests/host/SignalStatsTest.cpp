// The report's levels: peak and RMS per channel over interleaved frames, whatever
// the channel count, the block lengths and the samples that are not numbers.
#include "host/SignalStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace corvane;

namespace {

TEST(SignalStatsTest, PeakAndRmsPerChannelOverBlocksOfAnyLength)
{
    // Channel c of frame k holds (c + 1) * (k % 2 == 0 ? 0.5 : -0.25) for 11 frames,
    // fed in blocks of 1, 5 and 5 frames: peak (c + 1) * 0.5; mean square over the
    // six even and five odd frames (c + 1)^2 * (6 * 0.25 + 5 * 0.0625) / 11.
    for (const int channels : {1, 2, 3, 6}) {
        SCOPED_TRACE(channels);
        std::vector<float> frames;
        for (int k = 0; k < 11; ++k)
            for (int c = 0; c < channels; ++c)
                frames.push_back(static_cast<float>(c + 1) * (k % 2 == 0 ? 0.5f : -0.25f));
        SignalStats stats(channels);
        stats.Add(frames.data(), 1);
        stats.Add(frames.data() + channels, 5);
        stats.Add(frames.data() + 6 * channels, 5);
        EXPECT_EQ(11, stats.Frames());
        for (int c = 0; c < channels; ++c) {
            const double scale = c + 1;
            EXPECT_EQ(scale * 0.5, stats.Peak(c));
            EXPECT_NEAR(scale * std::sqrt((6 * 0.25 + 5 * 0.0625) / 11), stats.Rms(c), 1e-12);
        }
    }
}

TEST(SignalStatsTest, ANotANumberSampleMakesItsChannelsPeakNotANumberForGood)
{
    const float frames[] = {0.5f, 0.25f, std::nanf(""), -0.75f, 1.0f, 0.125f, 0.5f, 0.5f, 0.5f, 0.5f};
    SignalStats stats(2);
    stats.Add(frames, 5);
    const float louder[] = {4.0f, 0.0f};
    stats.Add(louder, 1);
    EXPECT_TRUE(std::isnan(stats.Peak(0)));
    EXPECT_EQ(0.75, stats.Peak(1));
    EXPECT_EQ("nan", SignalStats::Decibels(stats.Peak(0)));
}

TEST(SignalStatsTest, NoFramesGiveSilence)
{
    SignalStats stats(2);
    stats.Add(nullptr, 0);
    EXPECT_EQ(0, stats.Frames());
    EXPECT_EQ(0.0, stats.Rms(1));
    EXPECT_EQ("-inf dBFS", SignalStats::Decibels(stats.Peak(1)));
}

TEST(SignalStatsTest, WithoutLevelsOnlyTheFramesAreCounted)
{
    const float frames[] = {0.5f, -1.0f, 0.25f, 0.75f};
    SignalStats stats(2, false);
    stats.Add(frames, 2);
    EXPECT_EQ(2, stats.Frames());
    EXPECT_EQ(0.0, stats.Peak(1));
}

}  // namespace
