// The planar renderer of the Linux plug-ins: display values converted as the
// automation converts them, every kind of buffer aliasing, and runs that end on,
// before and after a chunk boundary, held against the law written out plainly.
#include "effect/PlanarCrossFeed.h"

#include "support/CrossFeedLaw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

struct Planar {
    std::vector<float> left, right;
};

Planar Split(const std::vector<float>& interleaved)
{
    Planar p;
    for (std::size_t k = 0; k + 1 < interleaved.size(); k += 2) {
        p.left.push_back(interleaved[k]);
        p.right.push_back(interleaved[k + 1]);
    }
    return p;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// Display values GainR 13.5, GainL 7, PanR 33, PanL 5 are internal 1.35, 0.7,
// 0.66 and 0.1 (display/10 for the gains, display/50 for the pans, as doubles
// rounded to float), so the weights are gR = 2 − 1.35f, gL = 2 − 0.7f,
// sR = 1 − 0.66f, sL = 0.1f.
LawState SettingsWeights()
{
    LawState law{};
    law.gR = 2.0f - static_cast<float>(13.5 / 20.0 * 2.0);
    law.gL = 2.0f - static_cast<float>(7.0 / 20.0 * 2.0);
    law.sR = 1.0f - static_cast<float>(33.0 / 50.0);
    law.sL = static_cast<float>(5.0 / 50.0);
    return law;
}

void SetSettings(PlanarCrossFeed& effect)
{
    effect.SetDisplayValue(paramGainR, 13.5f);
    effect.SetDisplayValue(paramGainL, 7.0f);
    effect.SetDisplayValue(paramPanR, 33.0f);
    effect.SetDisplayValue(paramPanL, 5.0f);
}

}  // namespace

TEST(PlanarCrossFeedTest, StartsAtTheNeutralValuesOfTheTable)
{
    const PlanarCrossFeed effect(44100);
    const float expected[paramCount] = {0.0f, 1.0f, 1.0f, 0.8f, 0.2f, 1.0f, 1.0f};
    for (DWORD index = 0; index < paramCount; ++index)
        EXPECT_EQ(effect.InternalValue(index), expected[index]) << "parameter " << index;
}

TEST(PlanarCrossFeedTest, RefusesValuesThatAreNotFiniteAndKeepsThePreviousOne)
{
    PlanarCrossFeed effect(44100);
    effect.SetDisplayValue(paramPanL, 25.0f);
    effect.SetDisplayValue(paramPanL, std::numeric_limits<float>::quiet_NaN());
    effect.SetDisplayValue(paramPanL, std::numeric_limits<float>::infinity());
    EXPECT_EQ(effect.InternalValue(paramPanL), 0.5f);
    effect.SetDisplayValue(paramCount, 3.0f);  // past the parameters: ignored
    EXPECT_EQ(effect.InternalValue(paramCount), 0.0f);
}

TEST(PlanarCrossFeedTest, ConvertsSwitchesAsTheAutomationDoes)
{
    // From 0.5 up a switch is on; below it off; a value outside 0..1 is taken as it comes.
    const struct {
        float display;
        float internal;
    } cases[] = {{0.0f, 0.0f}, {0.4999f, 0.0f}, {0.5f, 1.0f}, {0.7f, 1.0f}, {3.0f, 1.0f}, {-1.0f, 0.0f}};
    PlanarCrossFeed effect(44100);
    for (const auto& c : cases) {
        effect.SetDisplayValue(paramBypass, c.display);
        EXPECT_EQ(effect.InternalValue(paramBypass), c.internal) << c.display;
    }
}

TEST(PlanarCrossFeedTest, RendersTheLawInPlaceCrossedAndApartAcrossChunkBoundaries)
{
    const std::uint32_t chunk = PlanarCrossFeed::chunkFrames;
    for (std::uint32_t frames : {0u, 1u, chunk - 1, chunk, chunk + 1, 3 * chunk + 17}) {
        const std::vector<float> interleaved = TestAudio(2 * frames, 7 + frames);
        std::vector<float> expected(interleaved.size());
        ApplyCrossFeedLaw(interleaved.data(), expected.data(), static_cast<LONG>(frames), SettingsWeights());
        const Planar want = Split(expected);
        const Planar in = Split(interleaved);

        PlanarCrossFeed effect(48000);
        SetSettings(effect);

        Planar apart = {std::vector<float>(frames), std::vector<float>(frames)};
        effect.Render(in.left.data(), in.right.data(), apart.left.data(), apart.right.data(), frames);
        EXPECT_TRUE(SameBits(apart.left, want.left) && SameBits(apart.right, want.right)) << frames << " apart";

        Planar same = in;
        effect.Render(same.left.data(), same.right.data(), same.left.data(), same.right.data(), frames);
        EXPECT_TRUE(SameBits(same.left, want.left) && SameBits(same.right, want.right)) << frames << " in place";

        // Each output on the other channel's input: the left output overwrites the right input.
        Planar crossed = in;
        effect.Render(crossed.left.data(), crossed.right.data(), crossed.right.data(), crossed.left.data(), frames);
        EXPECT_TRUE(SameBits(crossed.right, want.left) && SameBits(crossed.left, want.right)) << frames << " crossed";
    }
}

TEST(PlanarCrossFeedTest, PassesTheAudioUnchangedWhileTheBypassSwitchIsOn)
{
    const std::uint32_t frames = 600;
    const Planar in = Split(TestAudio(2 * frames, 3));
    PlanarCrossFeed effect(44100);
    SetSettings(effect);
    effect.SetDisplayValue(paramBypass, 1.0f);
    Planar out = {std::vector<float>(frames), std::vector<float>(frames)};
    effect.Render(in.left.data(), in.right.data(), out.left.data(), out.right.data(), frames);
    EXPECT_TRUE(SameBits(out.left, in.left) && SameBits(out.right, in.right));
}

TEST(PlanarCrossFeedTest, LeavesTheRightChannelWhereAHostGivesBothOutputsOneBuffer)
{
    // lv2bench connects the two inputs to one buffer and the two outputs to another.
    const std::uint32_t frames = PlanarCrossFeed::chunkFrames + 5;
    const std::vector<float> in = TestAudio(frames, 11);
    std::vector<float> interleaved;
    for (float sample : in) interleaved.insert(interleaved.end(), {sample, sample});
    std::vector<float> expected(interleaved.size());
    ApplyCrossFeedLaw(interleaved.data(), expected.data(), static_cast<LONG>(frames), SettingsWeights());

    PlanarCrossFeed effect(48000);
    SetSettings(effect);
    std::vector<float> out(frames);
    effect.Render(in.data(), in.data(), out.data(), out.data(), frames);
    EXPECT_TRUE(SameBits(out, Split(expected).right));
}
