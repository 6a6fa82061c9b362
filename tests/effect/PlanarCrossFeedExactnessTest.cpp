// The planar renderer renders on the host's buffers with the bits of the earlier
// renderer, which interleaved each piece, rendered it with RenderCrossFeed and
// split it again: held values, glides, the switch's crossfade, changes during
// them and activation, over every way a host may lay out the four buffers, and
// runs of odd lengths on both sides of the piece size.
#include "effect/PlanarCrossFeed.h"

#include "support/InterleavingCrossFeed.h"
#include "support/PluginControlCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace corvane;

namespace {

constexpr std::uint32_t longestRun = 4097;

// Where the four audio ports point in one block of memory: in regions as long as
// a scenario's longest run and a gap (inLeft, inRight, outLeft, outRight), each
// moved on by a few floats where `skew` says so.
struct Layout {
    const char* what;
    std::size_t region[4];
    std::size_t skew[4];
};

const Layout layouts[] = {
    {"four buffers apart", {0, 1, 2, 3}, {}},
    {"in place", {0, 1, 0, 1}, {}},
    {"each output on the other channel's input", {0, 1, 1, 0}, {}},
    {"the left output on the right input, the right output apart", {0, 1, 1, 2}, {}},
    {"the right output on the left input, the left output apart", {0, 1, 2, 0}, {}},
    {"a mono source on both inputs, outputs apart", {0, 0, 1, 2}, {}},
    {"a mono source on both inputs, both outputs on one buffer", {0, 0, 1, 1}, {}},
    {"all four ports on one buffer", {0, 0, 0, 0}, {}},
    {"outputs overlapping the inputs in part", {0, 1, 0, 1}, {0, 0, 3, 5}},
    {"outputs overlapping each other in part", {0, 1, 2, 2}, {0, 0, 0, 7}},
};

// One run of the host: the control ports' values, then `frames` frames; an
// activation first where `activate` says so.
struct Step {
    std::uint32_t frames;
    PortValues ports;
    bool activate = false;
};

struct Scenario {
    std::string what;
    std::uint32_t rate;
    std::vector<Step> steps;
};

PortValues With(PortValues values, std::uint32_t param, float value)
{
    values[param] = value;
    return values;
}

void AddRuns(Scenario& s, const PortValues& ports, std::initializer_list<std::uint32_t> lengths)
{
    for (std::uint32_t frames : lengths) s.steps.push_back({frames, ports});
}

// Held at `from` for a while, then `to` over runs of odd lengths, on both sides of
// the piece size, long enough for the glide to land inside one of them.
Scenario Change(const std::string& what, std::uint32_t rate, const PortValues& from, const PortValues& to)
{
    Scenario s{what, rate, {}};
    AddRuns(s, from, {500, 3});
    AddRuns(s, to, {97, 1, 300, 255, 7, 1000, 257});
    return s;
}

std::vector<Scenario> Scenarios()
{
    const PortValues defaults = defaultPortValues;
    // Gains off unity whose squares are no floats, and pans off their defaults.
    const PortValues settings = {1.0f, 13.5f, 7.0f, 33.0f, 5.0f, 1.0f, 1.0f};
    std::vector<Scenario> all;

    Scenario held{"held defaults", 44100, {}};
    AddRuns(held, defaults, {1, 3, 255, 256, 257, 1023, 1024, 4097});
    all.push_back(held);
    Scenario heldSettings{"held gains off unity", 48000, {}};
    AddRuns(heldSettings, settings, {257, 1000, 3});
    all.push_back(heldSettings);
    // A port at −0, and frames of (0.5, −0) whose right output is a zero with
    // the sign of the left input's share.
    Scenario negativeZero{"held with PanL at -0", 44100, {}};
    AddRuns(negativeZero, With(defaults, paramPanL, -0.0f), {300, 513, 7, 1024});
    all.push_back(negativeZero);
    Scenario bypassed{"held bypassed", 44100, {}};
    AddRuns(bypassed, With(settings, paramBypass, 0.0f), {300, 5});
    all.push_back(bypassed);

    const struct {
        std::uint32_t param;
        float from, to;
    } glides[] = {
        {paramGainR, 10, 0}, {paramGainL, 10, 20}, {paramGainL, 20, 13.5f},
        {paramPanR, 40, 10}, {paramPanL, 0, 45},   {paramPanL, 10, 45},
    };
    for (const auto& g : glides) {
        char what[80];
        std::snprintf(what, sizeof what, "parameter %u from %g to %g", static_cast<unsigned>(g.param), g.from, g.to);
        all.push_back(Change(what, 44100, With(settings, g.param, g.from), With(settings, g.param, g.to)));
    }
    all.push_back(Change("the switch off", 44100, settings, With(settings, paramBypass, 0.0f)));
    all.push_back(Change("the switch on", 96000, With(settings, paramBypass, 0.0f), settings));
    all.push_back(Change("the switch off and both gains at once", 48000, settings,
                         With(With(With(settings, paramBypass, 0.0f), paramGainL, 3.0f), paramGainR, 20.0f)));
    all.push_back(Change("a glide at a rate of 0", 0, settings, With(settings, paramPanL, 30.0f)));

    // Glides that start in different runs land at different frames; changes in
    // the middle of a glide and of a crossfade turn them back.
    Scenario staggered{"staggered glides and turns", 44100, {}};
    AddRuns(staggered, settings, {200});
    AddRuns(staggered, With(settings, paramPanL, 40.0f), {100});
    AddRuns(staggered, With(With(settings, paramPanL, 40.0f), paramGainR, 2.0f), {150, 3});
    AddRuns(staggered, With(With(settings, paramPanL, 5.0f), paramBypass, 0.0f), {60, 211});
    AddRuns(staggered, With(settings, paramPanL, 5.0f), {7, 500, 1000});
    all.push_back(staggered);

    // A NaN changes nothing; a value after it glides from where the old one is.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Scenario notANumber{"a port at NaN between values", 44100, {}};
    AddRuns(notANumber, With(settings, paramGainL, nan), {100});
    AddRuns(notANumber, settings, {100});
    AddRuns(notANumber, With(settings, paramGainL, nan), {100});
    AddRuns(notANumber, With(settings, paramGainL, 18.0f), {100, 400});
    AddRuns(notANumber, With(settings, paramGainL, nan), {300});
    all.push_back(notANumber);

    // Activation takes the next run's values as they are, in the middle of a glide.
    Scenario activation{"activation during a glide", 48000, {}};
    AddRuns(activation, settings, {100});
    AddRuns(activation, With(settings, paramGainL, 0.0f), {50});
    activation.steps.push_back({300, With(defaults, paramPanR, 25.0f), true});
    AddRuns(activation, With(defaults, paramPanR, 25.0f), {257});
    all.push_back(activation);
    return all;
}

// The test audio, with frames of (0.5, −0) here and there: their right output is
// a zero whose sign the left input's share decides.
PlanarAudio Audio()
{
    PlanarAudio audio = PlanarTestAudio(8 * longestRun, 21);
    for (std::size_t k = 0; k < audio.left.size(); k += 5) {
        audio.left[k] = 0.5f;
        audio.right[k] = -0.0f;
    }
    return audio;
}

// One renderer over its block of memory, run as a host runs it.
template <typename Renderer>
class Rig {
public:
    Rig(std::uint32_t rate, const Layout& layout, std::size_t region) : renderer(rate), memory(4 * region)
    {
        for (int i = 0; i < 4; ++i) at[i] = layout.region[i] * region + layout.skew[i];
    }

    // Fills the inputs with frames [from, from + frames) of `audio` (the right input
    // last, where both inputs are one buffer) and the rest with a marker, then runs.
    void Run(const Step& step, const PlanarAudio& audio, std::size_t from)
    {
        std::fill(memory.begin(), memory.end(), 1234.5f);
        std::copy_n(audio.left.begin() + from, step.frames, memory.begin() + at[0]);
        std::copy_n(audio.right.begin() + from, step.frames, memory.begin() + at[1]);
        PortValues controls = step.ports;
        float* ports[pluginPortCount];
        for (int i = 0; i < 4; ++i) ports[portInLeft + i] = memory.data() + at[i];
        for (std::uint32_t i = 0; i < paramCount; ++i) ports[portFirstControl + i] = &controls[i];
        if (step.activate) renderer.Activate();
        renderer.RunPorts(ports, step.frames);
    }

    Renderer renderer;
    std::vector<float> memory;
    std::size_t at[4];  // the audio ports' places in the memory, in port order
};

// The first float whose bits differ, or −1.
long FirstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<long>(i);
    return -1;
}

TEST(PlanarCrossFeedExactnessTest, RendersTheBitsOfTheInterleavingRendererOnEveryBufferLayout)
{
    const PlanarAudio audio = Audio();
    for (const Scenario& scenario : Scenarios()) {
        std::uint32_t longest = 0;
        for (const Step& step : scenario.steps) longest = std::max(longest, step.frames);
        const std::size_t region = longest + 16;
        for (const Layout& layout : layouts) {
            Rig<InterleavingCrossFeed> reference(scenario.rate, layout, region);
            Rig<PlanarCrossFeed> planar(scenario.rate, layout, region);
            std::size_t at = 0;
            for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
                const Step& step = scenario.steps[i];
                reference.Run(step, audio, at);
                planar.Run(step, audio, at);
                const long differs = FirstDifference(reference.memory, planar.memory);
                ASSERT_EQ(differs, -1) << scenario.what << ", " << layout.what << ": run " << i << " of " << step.frames
                                       << " frames, float " << differs << " of the memory";
                at += step.frames;
            }
        }
    }
}

}  // namespace
