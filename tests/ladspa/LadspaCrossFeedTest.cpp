// The LADSPA shared object as a host loads it (dlopen, ladspa_descriptor): its
// identity, the ports and range hints the parameter table gives, a run in place,
// the defaults as a host takes them, control values far outside their ranges,
// the Enabled switch and activation.
#include "effect/PluginPorts.h"

#include "support/PluginControlCases.h"

#include <ladspa.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

using namespace corvane;

namespace {

class LadspaCrossFeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = dlopen(CORVANE_LADSPA_BINARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(library, "ladspa_descriptor"));
        ASSERT_NE(entry, nullptr);
        descriptor = entry(0);
        ASSERT_NE(descriptor, nullptr);
    }

    void TearDown() override
    {
        if (library != nullptr) dlclose(library);
    }

    // A fresh instance's render of `in` (activated, then one run) with the control ports at `values`.
    PlanarAudio RenderFresh(const PortValues& values, const PlanarAudio& in)
    {
        LADSPA_Handle fresh = descriptor->instantiate(descriptor, 44100);
        PortValues ports = values;
        PlanarAudio source = in, out = {std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
        for (std::uint32_t p = portFirstControl; p < pluginPortCount; ++p)
            descriptor->connect_port(fresh, p, &ports[p - portFirstControl]);
        descriptor->connect_port(fresh, portInLeft, source.left.data());
        descriptor->connect_port(fresh, portInRight, source.right.data());
        descriptor->connect_port(fresh, portOutLeft, out.left.data());
        descriptor->connect_port(fresh, portOutRight, out.right.data());
        if (descriptor->activate != nullptr) descriptor->activate(fresh);
        descriptor->run(fresh, in.left.size());
        descriptor->cleanup(fresh);
        return out;
    }

    void* library = nullptr;
    LADSPA_Descriptor_Function entry = nullptr;
    const LADSPA_Descriptor* descriptor = nullptr;
};

}  // namespace

TEST_F(LadspaCrossFeedTest, IsOnePluginWithItsFixedIdAndLabel)
{
    EXPECT_EQ(descriptor->UniqueID, 7977670ul);  // 0x79BAC6, from the class id {D279BAC6-...}
    EXPECT_STREQ(descriptor->Label, "corvane");
    EXPECT_STREQ(descriptor->Name, "Corvane (LADSPA)");
    EXPECT_STREQ(descriptor->Maker, "Halvex Audio");
    EXPECT_TRUE(LADSPA_IS_HARD_RT_CAPABLE(descriptor->Properties));
    EXPECT_FALSE(LADSPA_IS_INPLACE_BROKEN(descriptor->Properties));
    EXPECT_EQ(entry(1), nullptr);
}

TEST_F(LadspaCrossFeedTest, DescribesTheTablesParametersAfterFourAudioPorts)
{
    // LADSPA states defaults only at fixed points: 0, 1, the middle of the range
    // (10 of 0..20), a quarter and three quarters of the way up. PanR's 40 and
    // PanL's 10 of 0..50 are none of them: the nearest are three quarters (37.5)
    // and a quarter (12.5). Enabled is on (1) by default, an integer from 0 to 1
    // rather than a toggle, which GStreamer's element would start at 0 (bypass).
    const int bounded = LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE;
    const struct {
        const char* name;
        LADSPA_PortDescriptor kind;
        int hints;
        float lower, upper;
    } ports[] = {
        {"Left in", LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO, 0, 0, 0},
        {"Right in", LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO, 0, 0, 0},
        {"Left out", LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO, 0, 0, 0},
        {"Right out", LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO, 0, 0, 0},
        {"Enabled", LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, bounded | LADSPA_HINT_INTEGER | LADSPA_HINT_DEFAULT_1, 0,
         1},
        {"GainR", LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, bounded | LADSPA_HINT_DEFAULT_MIDDLE, 0, 20},
        {"GainL", LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, bounded | LADSPA_HINT_DEFAULT_MIDDLE, 0, 20},
        {"PanR", LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, bounded | LADSPA_HINT_DEFAULT_HIGH, 0, 50},
        {"PanL", LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, bounded | LADSPA_HINT_DEFAULT_LOW, 0, 50},
        {"XGain", LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_1, 0, 0},
        {"XPan", LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_1, 0, 0},
    };
    ASSERT_EQ(descriptor->PortCount, std::size(ports));
    for (std::size_t p = 0; p < std::size(ports); ++p) {
        EXPECT_STREQ(descriptor->PortNames[p], ports[p].name);
        EXPECT_EQ(descriptor->PortDescriptors[p], ports[p].kind) << ports[p].name;
        EXPECT_EQ(descriptor->PortRangeHints[p].HintDescriptor, ports[p].hints) << ports[p].name;
        EXPECT_EQ(descriptor->PortRangeHints[p].LowerBound, ports[p].lower) << ports[p].name;
        EXPECT_EQ(descriptor->PortRangeHints[p].UpperBound, ports[p].upper) << ports[p].name;
    }
}

TEST_F(LadspaCrossFeedTest, RendersInPlaceWithTheValuesOfItsControlPorts)
{
    LADSPA_Handle instance = descriptor->instantiate(descriptor, 44100);
    ASSERT_NE(instance, nullptr);
    // PanL 50 and PanR 0 swap the channels exactly (sL = 1, sR = 1).
    float controls[paramCount] = {1.0f, 10.0f, 10.0f, 0.0f, 50.0f, 1.0f, 1.0f};
    for (std::uint32_t p = portFirstControl; p < pluginPortCount; ++p)
        descriptor->connect_port(instance, p, &controls[p - portFirstControl]);
    std::vector<float> left(700), right(700);
    for (std::size_t k = 0; k < left.size(); ++k) {
        left[k] = static_cast<float>(k) / 1024.0f;
        right[k] = -static_cast<float>(k) / 512.0f;
    }
    const std::vector<float> originalLeft = left, originalRight = right;
    descriptor->connect_port(instance, portInLeft, left.data());
    descriptor->connect_port(instance, portInRight, right.data());
    descriptor->connect_port(instance, portOutLeft, left.data());
    descriptor->connect_port(instance, portOutRight, right.data());
    descriptor->run(instance, left.size());
    EXPECT_EQ(left, originalRight);
    EXPECT_EQ(right, originalLeft);
    descriptor->cleanup(instance);
}

TEST_F(LadspaCrossFeedTest, AHostTakingTheDefaultsGetsACrossFeed)
{
    // The defaults as a host computes them from the hints: toggled 0 or 1, the
    // middle (min + max)/2, low 0.75·min + 0.25·max, high 0.25·min + 0.75·max.
    PortValues values{};
    for (std::uint32_t p = portFirstControl; p < pluginPortCount; ++p) {
        const LADSPA_PortRangeHint& hint = descriptor->PortRangeHints[p];
        const int which = hint.HintDescriptor & LADSPA_HINT_DEFAULT_MASK;
        const float low = hint.LowerBound, high = hint.UpperBound;
        float& value = values[p - portFirstControl];
        if (which == LADSPA_HINT_DEFAULT_0) value = 0.0f;
        else if (which == LADSPA_HINT_DEFAULT_1) value = 1.0f;
        else if (which == LADSPA_HINT_DEFAULT_MIDDLE) value = low * 0.5f + high * 0.5f;
        else if (which == LADSPA_HINT_DEFAULT_LOW) value = low * 0.75f + high * 0.25f;
        else if (which == LADSPA_HINT_DEFAULT_HIGH) value = low * 0.25f + high * 0.75f;
        else FAIL() << descriptor->PortNames[p] << " states no default a host can take";
    }
    // Gains 10 (unity), PanR 37.5 and PanL 12.5 share a quarter of each input with
    // the other side: with inputs 1 and 0.5 (exact in every step) the outputs are
    // 0.75·1 + 0.25·0.5 = 0.875 and 0.25·1 + 0.75·0.5 = 0.625.
    const PlanarAudio in = {std::vector<float>(64, 1.0f), std::vector<float>(64, 0.5f)};
    const PlanarAudio out = RenderFresh(values, in);
    EXPECT_EQ(out.left, std::vector<float>(64, 0.875f));
    EXPECT_EQ(out.right, std::vector<float>(64, 0.625f));
}

TEST_F(LadspaCrossFeedTest, ControlsFarOutsideTheirRangesRenderAsTheNearestEnd)
{
    ExpectExtremesRenderAsTheNearestEnd(
        [this](const PortValues& v, const PlanarAudio& in) { return RenderFresh(v, in); }, 31);
}

TEST_F(LadspaCrossFeedTest, EnabledAtOneProcessesAndAtZeroPassesTheAudio)
{
    ExpectTheSwitchProcessesAtOneAndPassesAtZero(
        [this](const PortValues& v, const PlanarAudio& in) { return RenderFresh(v, in); }, 37);
}

TEST_F(LadspaCrossFeedTest, TakesChangedControlsAsTheyAreAfterActivation)
{
    // A run at PanL 10, then PanL 50 after activate: the new mix from the first
    // frame, as a fresh instance renders it (without activate it would glide).
    ASSERT_NE(descriptor->activate, nullptr);
    const std::uint32_t frames = 800;
    const PlanarAudio in = PlanarTestAudio(frames, 41);
    PortValues controls = defaultPortValues, after = defaultPortValues;
    after[paramPanL] = 50.0f;
    LADSPA_Handle instance = descriptor->instantiate(descriptor, 44100);
    PlanarAudio source = in, out = {std::vector<float>(frames), std::vector<float>(frames)};
    for (std::uint32_t p = portFirstControl; p < pluginPortCount; ++p)
        descriptor->connect_port(instance, p, &controls[p - portFirstControl]);
    descriptor->connect_port(instance, portInLeft, source.left.data());
    descriptor->connect_port(instance, portInRight, source.right.data());
    descriptor->connect_port(instance, portOutLeft, out.left.data());
    descriptor->connect_port(instance, portOutRight, out.right.data());
    descriptor->activate(instance);
    descriptor->run(instance, frames);
    descriptor->activate(instance);
    controls = after;
    descriptor->run(instance, frames);
    descriptor->cleanup(instance);
    EXPECT_TRUE(SameBits(out, RenderFresh(after, in)));
}
