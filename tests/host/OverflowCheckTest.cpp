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
