// Output frames that turned non-finite from finite input, told apart from non-finite
// samples the input already held.
#include "host/OverflowCheck.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

using namespace corvane;

namespace {

const float inf = INFINITY;
const float nan = NAN;

TEST(OverflowCheck, FindsTheFirstFrameThatTurnedNonFiniteWhereTheInputWasFinite)
{
    const struct {
        const char* situation;
        std::vector<float> in;   // stereo frames sent, in one buffer
        std::vector<float> out;  // the frames received, in one buffer
        std::int64_t first;      // the first overflowing frame, or -1
    } cases[] = {
        {"all finite, however large", {1, 2, FLT_MAX, -FLT_MAX}, {FLT_MAX, -FLT_MAX, 3e38f, 0}, -1},
        {"an infinity from finite input", {1, 2, 3, 4}, {1, 2, inf, 4}, 1},
        {"a NaN from finite input", {1, 2, 3, 4}, {nan, 2, 3, 4}, 0},
        {"a NaN in the input's other channel spreads to both: passed", {1, nan, 3, 4}, {nan, nan, 3, 4}, -1},
        {"an infinity in the input: passed", {-inf, 0, 3, 4}, {nan, -inf, 3, 4}, -1},
        {"an input NaN excuses its own frame only", {nan, 0, 3, 4}, {nan, nan, nan, 4}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        OverflowCheck check(2);
        check.Sent(c.in.data(), 2);
        EXPECT_EQ(check.Received(c.out.data(), 2), c.first < 0);
        EXPECT_EQ(check.FirstOverflow(), c.first);
    }
}

TEST(OverflowCheck, SeesOneNonFiniteSampleAnywhereInALongBuffer)
{
    // 67 stereo frames of large finite values: the scan of a whole buffer goes in vector
    // steps and a tail, so one non-finite sample is put at every place in turn.
    const std::int64_t frames = 67;
    const std::vector<float> in(frames * 2, 0.5f);
    for (float bad : {inf, -inf, nan}) {
        for (std::int64_t at = 0; at < frames * 2; ++at) {
            std::vector<float> out(frames * 2, -FLT_MAX);
            out[at] = bad;
            OverflowCheck check(2);
            check.Sent(in.data(), frames);
            EXPECT_FALSE(check.Received(out.data(), frames)) << bad << " at sample " << at;
            EXPECT_EQ(check.FirstOverflow(), at / 2) << bad << " at sample " << at;
        }
    }
    // The largest finite values and the smallest subnormals are finite.
    const std::vector<float> edges = {FLT_MAX, -FLT_MAX, FLT_MIN, -FLT_TRUE_MIN, FLT_TRUE_MIN, 0.0f, -0.0f, 1.0f};
    OverflowCheck check(2);
    check.Sent(edges.data(), 4);
    EXPECT_TRUE(check.Received(edges.data(), 4));
}

TEST(OverflowCheck, CountsFramesAcrossBuffersOfDifferentSizes)
{
    // Mono: frames 0-2 sent as one buffer, 3-4 as another; frame 1 of the input is a NaN.
    OverflowCheck check(1);
    const float first[] = {0.5f, nan, 0.5f};
    const float second[] = {0.5f, 0.5f};
    check.Sent(first, 3);
    check.Sent(second, 2);
    // Received in other pieces: frame 1 passes (its input was a NaN), frame 4 does not.
    const float a[] = {1.0f, nan};
    const float b[] = {1.0f, 1.0f, inf};
    EXPECT_TRUE(check.Received(a, 2));
    EXPECT_FALSE(check.Received(b, 3));
    EXPECT_EQ(check.FirstOverflow(), 4);
    // Once found, it stays found.
    EXPECT_FALSE(check.Received(a, 1));
    EXPECT_EQ(check.FirstOverflow(), 4);
}

}  // namespace
