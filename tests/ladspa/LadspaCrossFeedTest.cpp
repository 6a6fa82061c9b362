// The LADSPA shared object as a host loads it (dlopen, ladspa_descriptor): its
// identity, the ports and range hints the parameter table gives, and a run in place.
#include "effect/PluginPorts.h"

#include <ladspa.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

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

    void* library = nullptr;
    LADSPA_Descriptor_Function entry = nullptr;
    const LADSPA_Descriptor* descriptor = nullptr;
};

}  // namespace

TEST_F(LadspaCrossFeedTest, IsOnePluginWithItsFixedIdAndLabel)
{
    EXPECT_EQ(descriptor->UniqueID, 7977670ul);  // 0x79BAC6, from the class id {D279BAC6-...}
    EXPECT_STREQ(descriptor->Label, "corvane");
    EXPECT_STREQ(descriptor->Name, "Corvane");
    EXPECT_STREQ(descriptor->Maker, "Halvex Audio");
    EXPECT_TRUE(LADSPA_IS_HARD_RT_CAPABLE(descriptor->Properties));
    EXPECT_FALSE(LADSPA_IS_INPLACE_BROKEN(descriptor->Properties));
    EXPECT_EQ(entry(1), nullptr);
}

TEST_F(LadspaCrossFeedTest, DescribesTheTablesParametersAfterFourAudioPorts)
{
    // LADSPA states defaults only at fixed points: 0, 1, the middle of the range
    // (10 of 0..20); PanR's 40 and PanL's 10 of 0..50 are none of them, so no default.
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
        {"Enabled", LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_0, 0, 0},
        {"GainR", LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, bounded | LADSPA_HINT_DEFAULT_MIDDLE, 0, 20},
        {"GainL", LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, bounded | LADSPA_HINT_DEFAULT_MIDDLE, 0, 20},
        {"PanR", LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, bounded, 0, 50},
        {"PanL", LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, bounded, 0, 50},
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
    float controls[paramCount] = {0.0f, 10.0f, 10.0f, 0.0f, 50.0f, 1.0f, 1.0f};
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
