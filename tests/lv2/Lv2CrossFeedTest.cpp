// The LV2 bundle's shared object as a host loads it (dlopen, lv2_descriptor):
// its URI, the ports read at every run, in-place buffers, control values far
// outside their ranges, the Enabled switch, glides and activation, and a host
// that leaves an audio port unconnected.
#include "effect/PluginPorts.h"

#include "support/PluginControlCases.h"

#include <lv2/core/lv2.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <vector>

using namespace corvane;

namespace {

class Lv2CrossFeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = dlopen(CORVANE_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
        ASSERT_NE(entry, nullptr);
        descriptor = entry(0);
        ASSERT_NE(descriptor, nullptr);
        instance = descriptor->instantiate(descriptor, 48000.0, CORVANE_LV2_BUNDLE, nullptr);
        ASSERT_NE(instance, nullptr);
        for (std::uint32_t p = portFirstControl; p < pluginPortCount; ++p)
            descriptor->connect_port(instance, p, &controls[p - portFirstControl]);
    }

    void TearDown() override
    {
        if (instance != nullptr) descriptor->cleanup(instance);
        if (library != nullptr) dlclose(library);
    }

    // A fresh instance's render of `in` in one run with the control ports at `values`.
    PlanarAudio RenderFresh(const PortValues& values, const PlanarAudio& in)
    {
        LV2_Handle fresh = descriptor->instantiate(descriptor, 48000.0, CORVANE_LV2_BUNDLE, nullptr);
        PortValues ports = values;
        PlanarAudio source = in, out = {std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
        for (std::uint32_t p = portFirstControl; p < pluginPortCount; ++p)
            descriptor->connect_port(fresh, p, &ports[p - portFirstControl]);
        descriptor->connect_port(fresh, portInLeft, source.left.data());
        descriptor->connect_port(fresh, portInRight, source.right.data());
        descriptor->connect_port(fresh, portOutLeft, out.left.data());
        descriptor->connect_port(fresh, portOutRight, out.right.data());
        if (descriptor->activate != nullptr) descriptor->activate(fresh);
        descriptor->run(fresh, static_cast<std::uint32_t>(in.left.size()));
        descriptor->cleanup(fresh);
        return out;
    }

    void ConnectAudio(float* inLeft, float* inRight, float* outLeft, float* outRight)
    {
        descriptor->connect_port(instance, portInLeft, inLeft);
        descriptor->connect_port(instance, portInRight, inRight);
        descriptor->connect_port(instance, portOutLeft, outLeft);
        descriptor->connect_port(instance, portOutRight, outRight);
    }

    void* library = nullptr;
    LV2_Descriptor_Function entry = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle instance = nullptr;
    // The ports' defaults, in table order.
    PortValues controls = defaultPortValues;
};

// Frames whose every sample is a small dyadic number, so that the mixes below are exact.
void Fill(std::vector<float>& left, std::vector<float>& right)
{
    for (std::size_t k = 0; k < left.size(); ++k) {
        left[k] = 0.25f + static_cast<float>(k % 97) / 1024.0f;
        right[k] = -0.5f + static_cast<float>(k % 89) / 2048.0f;
    }
}

}  // namespace

TEST_F(Lv2CrossFeedTest, OffersOnePluginUnderTheProductsUri)
{
    EXPECT_STREQ(descriptor->URI, "https://www.halvex-audio.example/corvane");
    EXPECT_EQ(entry(1), nullptr);
}

TEST_F(Lv2CrossFeedTest, ReadsTheControlPortsAtEveryRunAndRendersInPlace)
{
    // Pan settings whose mixes are exact: PanL 50 and PanR 0 swap the channels
    // (sL = 1, sR = 1); PanL 0 and PanR 50 keep them (sL = 0, sR = 0); PanL 25 and
    // PanR 25 with GainL 0 (gL = 2, ×4) and GainR 20 (gR = 0, silence) give 2L on
    // both sides. A changed value glides for 10 ms (480 frames here), so each case
    // first runs long enough for its values to land, then renders the checked run.
    const struct {
        float gainR, gainL, panR, panL, enabled;
        const char* what;
    } cases[] = {
        {10, 10, 0, 50, 1, "swap"},
        {10, 10, 50, 0, 1, "identity"},
        {20, 0, 25, 25, 1, "left doubled on both sides"},
        {20, 0, 25, 25, 0, "bypass"},
    };
    const std::uint32_t frames = 1000;  // several of the effect's chunks
    std::vector<float> left(frames), right(frames);
    Fill(left, right);
    for (const auto& c : cases) {
        controls[paramGainR] = c.gainR;
        controls[paramGainL] = c.gainL;
        controls[paramPanR] = c.panR;
        controls[paramPanL] = c.panL;
        controls[paramBypass] = c.enabled;
        std::vector<float> settle(frames);
        ConnectAudio(settle.data(), settle.data(), settle.data(), settle.data());
        descriptor->run(instance, frames);
        std::vector<float> bufLeft = left, bufRight = right;
        ConnectAudio(bufLeft.data(), bufRight.data(), bufLeft.data(), bufRight.data());
        descriptor->run(instance, frames);
        for (std::uint32_t k = 0; k < frames; ++k) {
            float wantLeft = left[k], wantRight = right[k];
            if (c.enabled < 0.5f) {
            } else if (c.panL == 50) {
                wantLeft = right[k], wantRight = left[k];
            } else if (c.panL == 25) {
                wantLeft = wantRight = 2.0f * left[k];
            }
            ASSERT_EQ(bufLeft[k], wantLeft) << c.what << ", frame " << k;
            ASSERT_EQ(bufRight[k], wantRight) << c.what << ", frame " << k;
        }
    }
}

TEST_F(Lv2CrossFeedTest, WritesNothingWhileAnAudioPortIsUnconnected)
{
    std::vector<float> left(64, 0.5f), right(64, -0.5f), out(64, 7.0f);
    ConnectAudio(left.data(), right.data(), out.data(), nullptr);
    descriptor->run(instance, 64);
    EXPECT_EQ(out, std::vector<float>(64, 7.0f));
}

TEST_F(Lv2CrossFeedTest, ControlsFarOutsideTheirRangesRenderAsTheNearestEnd)
{
    ExpectExtremesRenderAsTheNearestEnd(
        [this](const PortValues& v, const PlanarAudio& in) { return RenderFresh(v, in); }, 17);
}

TEST_F(Lv2CrossFeedTest, EnabledAtOneProcessesAndAtZeroPassesTheAudio)
{
    ExpectTheSwitchProcessesAtOneAndPassesAtZero(
        [this](const PortValues& v, const PlanarAudio& in) { return RenderFresh(v, in); }, 23);
}

TEST_F(Lv2CrossFeedTest, GlidesAChangedControlUnlessActivatedInBetween)
{
    // PanL 10 to 50 between two runs: without activation the first frame of the
    // second run is still the old mix and the new one holds from 480 frames (10 ms
    // at 48 kHz) on; after activation the new mix holds from the first frame.
    const std::uint32_t frames = 1000, glideFrames = 480;
    const PlanarAudio in = PlanarTestAudio(frames, 29);
    PortValues before = defaultPortValues, after = defaultPortValues;
    after[paramPanL] = 50.0f;
    const PlanarAudio heldBefore = RenderFresh(before, in), heldAfter = RenderFresh(after, in);
    ASSERT_NE(descriptor->activate, nullptr);
    for (bool activate : {false, true}) {
        PlanarAudio source = in, out = {std::vector<float>(frames), std::vector<float>(frames)};
        ConnectAudio(source.left.data(), source.right.data(), out.left.data(), out.right.data());
        descriptor->activate(instance);
        controls = before;
        descriptor->run(instance, frames);
        if (activate) descriptor->activate(instance);
        controls = after;
        descriptor->run(instance, frames);
        const std::size_t from = activate ? 0 : glideFrames;
        EXPECT_TRUE(SameBits(FramesFrom(out, from), FramesFrom(heldAfter, from))) << activate;
        if (!activate) {
            EXPECT_EQ(out.right[0], heldBefore.right[0]);
        }
    }
}
