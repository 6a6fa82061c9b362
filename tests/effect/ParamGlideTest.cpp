// A control's straight-line glide: where it is along the way, that it lands on the
// exact target, and what a new target does to a glide under way.
#include "effect/ParamGlide.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(ParamGlideTest, MovesInAStraightLineAndLandsOnTheExactTarget)
{
    // 0.1f to 0.7f over 3 frames: the line in double, then exactly 0.7f from frame 3 on.
    const double from = 0.1f, to = 0.7f;
    ParamGlide glide(0.1f);
    glide.GlideTo(0.7f, 3);
    EXPECT_EQ(glide.FramesLeft(), 3u);
    EXPECT_EQ(glide.PerFrame(), (to - from) / 3);
    const double line[] = {from, from + (to - from) / 3, from + (to - from) * 2 / 3, 0.7f, 0.7f};
    for (std::uint32_t k = 0; k < 5; ++k) EXPECT_EQ(glide.ValueAt(k), line[k]) << k;
    glide.Advance(2);
    EXPECT_EQ(glide.Value(), static_cast<float>(line[2]));
    glide.Advance(1);
    EXPECT_EQ(glide.Value(), 0.7f);
    EXPECT_EQ(glide.FramesLeft(), 0u);
    EXPECT_EQ(glide.PerFrame(), 0.0);
}

TEST(ParamGlideTest, ANewTargetStartsFromWhereTheValueIsAndTheSameTargetGoesOn)
{
    const struct {
        float secondTarget;
        std::uint32_t framesLeft;
        float valueNow;
        const char* what;
    } cases[] = {
        {1.0f, 2u, 0.5f, "the same target: the glide goes on"},
        {0.0f, 4u, 0.5f, "a new target: a whole glide from half way"},
        {0.5f, 0u, 0.5f, "a target where the value is: held at once"},
    };
    for (const auto& c : cases) {
        ParamGlide glide(0.0f);
        glide.GlideTo(1.0f, 4);
        glide.Advance(2);  // half way: 0.5
        glide.GlideTo(c.secondTarget, 4);
        EXPECT_EQ(glide.FramesLeft(), c.framesLeft) << c.what;
        EXPECT_EQ(glide.Value(), c.valueNow) << c.what;
        EXPECT_EQ(glide.Target(), c.secondTarget) << c.what;
    }
}

TEST(ParamGlideTest, NoFramesOrHoldSetTheValueAtOnce)
{
    ParamGlide glide(2.0f);
    glide.GlideTo(3.0f, 0);
    EXPECT_EQ(glide.Value(), 3.0f);
    EXPECT_EQ(glide.FramesLeft(), 0u);
    glide.GlideTo(5.0f, 10);
    glide.Hold(-1.0f);
    EXPECT_EQ(glide.Value(), -1.0f);
    EXPECT_EQ(glide.FramesLeft(), 0u);
}
