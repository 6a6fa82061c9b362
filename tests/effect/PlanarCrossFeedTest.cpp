// The planar renderer of the Linux plug-ins: display values held to their ranges
// and converted as the automation converts them, every kind of buffer aliasing,
// runs that end on, before and after a chunk boundary, held against the law
// written out plainly; and the glides of changed controls on a low sine.
#include "effect/PlanarCrossFeed.h"

#include "support/CrossFeedLaw.h"
#include "support/PluginControlCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace corvane;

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

// A plug-in's port buffers around one renderer, run as a host runs it.
class PortRig {
public:
    PortRig(std::uint32_t rate, const PortValues& start) : controls(start), effect(rate) {}

    // Runs frames [at, at + frames) of `in` into the same frames of `out`.
    void Run(const PlanarAudio& in, PlanarAudio& out, std::size_t at, std::size_t frames)
    {
        float* ports[pluginPortCount];
        ports[portInLeft] = const_cast<float*>(in.left.data() + at);
        ports[portInRight] = const_cast<float*>(in.right.data() + at);
        ports[portOutLeft] = out.left.data() + at;
        ports[portOutRight] = out.right.data() + at;
        for (std::uint32_t i = 0; i < paramCount; ++i) ports[portFirstControl + i] = &controls[i];
        effect.RunPorts(ports, frames);
    }

    PortValues controls;
    PlanarCrossFeed effect;
};

PlanarAudio Silence(std::size_t frames) { return {std::vector<float>(frames), std::vector<float>(frames)}; }

// A fresh instance's render of `in` in one run with the ports at `values`.
PlanarAudio HeldRender(std::uint32_t rate, const PortValues& values, const PlanarAudio& in)
{
    PortRig rig(rate, values);
    PlanarAudio out = Silence(in.left.size());
    rig.Run(in, out, 0, in.left.size());
    return out;
}

PortValues With(std::uint32_t param, float value)
{
    PortValues values = defaultPortValues;
    values[param] = value;
    return values;
}

// Low tones: 50 Hz at 0.5 on the left, 70 Hz at 0.4 on the right, 100 ms of them.
PlanarAudio LowSines(std::uint32_t rate)
{
    const double pi = 3.14159265358979323846;
    PlanarAudio audio;
    for (std::uint32_t k = 0; k < rate / 10; ++k) {
        audio.left.push_back(static_cast<float>(0.5 * std::sin(2 * pi * 50 * k / rate)));
        audio.right.push_back(static_cast<float>(0.4 * std::sin(2 * pi * 70 * k / rate + 1)));
    }
    return audio;
}

// The largest |x[t] − x[t − 1]| for t from `from` to `to` − 1.
double LargestStep(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double largest = 0;
    for (std::size_t t = from; t < to; ++t) largest = std::max(largest, std::fabs(double(x[t]) - x[t - 1]));
    return largest;
}

// The weights of the mix the ports ask for: left out = ll·L + lr·R, right out =
// rl·L + rr·R; the bypass is the identity. gL = 2 − GainL/10, gR = 2 − GainR/10,
// sL = PanL/50, sR = 1 − PanR/50.
struct MixWeights {
    double ll, lr, rl, rr;
};

MixWeights WeightsOf(const PortValues& v)
{
    if (v[paramBypass] < 0.5f) return {1, 0, 0, 1};
    const double gL = 2 - v[paramGainL] / 10.0, gR = 2 - v[paramGainR] / 10.0;
    const double sL = v[paramPanL] / 50.0, sR = 1 - v[paramPanR] / 50.0;
    return {(1 - sL) * gL * gL, sR * gR * gR, sL * gL * gL, (1 - sR) * gR * gR};
}

// How much larger than the held renders' steps a step inside a glide of
// `glideFrames` frames from `from` to `to` may be, per output channel.
//
// Along a glide the two weights of an output stay, frame by frame, on one line
// between their held values: a pan's weights move straight, a gain's weights are
// the square of a straight-moving factor that keeps its sign, and the crossfade
// moves straight from the identity to the mix. So
//     out(t+1) − out(t) = Σ w(t+1)·(x(t+1) − x(t)) + Σ (w(t+1) − w(t))·x(t):
// the first sum lies between the two held renders' steps at t; the second is at
// most each weight's movement per frame times its input's peak. A straight weight
// moves |wB − wA|/N per frame, a squared one 2g·|gB − gA|/N ≤ 2·|wB − wA|/N.
// On top of that, float rounding: the renderer moves the weights as floats frame
// by frame and puts them back on the exact line at every piece (at most 256
// frames); each rounding is at most 2^-23 for a weight up to 2, so a weight strays
// at most 256·2^-23 = 2^-15 and a gain's square 4·2^-15 = 2^-13 from the line.
// 2^-11 of the inputs' peaks covers two such weights and the output's own rounding.
std::array<double, 2> GlideMargin(const PortValues& from, const PortValues& to, std::uint32_t glideFrames)
{
    const MixWeights a = WeightsOf(from), b = WeightsOf(to);
    const double peakL = 0.5, peakR = 0.4, rounding = (peakL + peakR) * 0x1p-11;
    const double perFrame = 2.0 / glideFrames;
    return {(std::fabs(b.ll - a.ll) * peakL + std::fabs(b.lr - a.lr) * peakR) * perFrame + rounding,
            (std::fabs(b.rl - a.rl) * peakL + std::fabs(b.rr - a.rr) * peakR) * perFrame + rounding};
}

}  // namespace

TEST(PlanarCrossFeedTest, StartsAtTheNeutralValuesOfTheTable)
{
    const PlanarCrossFeed effect(44100);
    const float expected[paramCount] = {0.0f, 1.0f, 1.0f, 0.8f, 0.2f, 1.0f, 1.0f};
    for (DWORD index = 0; index < paramCount; ++index)
        EXPECT_EQ(effect.InternalValue(index), expected[index]) << "parameter " << index;
}

TEST(PlanarCrossFeedTest, RefusesNaNAndHoldsOtherValuesToTheRange)
{
    // A NaN has no nearest end: the previous value stays. Infinities go to the ends.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        float display, internal;
    } cases[] = {{25.0f, 0.5f},     {nan, 0.5f},    {infinity, 1.0f}, {nan, 1.0f},
                 {-infinity, 0.0f}, {-1e30f, 0.0f}, {60.0f, 1.0f}};
    PlanarCrossFeed effect(44100);
    for (const auto& c : cases) {
        effect.SetDisplayValue(paramPanL, c.display);
        EXPECT_EQ(effect.InternalValue(paramPanL), c.internal) << c.display;
    }
    effect.SetDisplayValue(paramCount, 3.0f);  // past the parameters: ignored
    EXPECT_EQ(effect.InternalValue(paramCount), 0.0f);
}

TEST(PlanarCrossFeedTest, ConvertsSwitchesAsTheAutomationDoes)
{
    // From 0.5 up a switch is on; below it off; a value outside 0..1 is held to its ends first.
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

TEST(PlanarCrossFeedTest, ControlsFarOutsideTheirRangesRenderAsTheNearestEnd)
{
    const PlanarAudio in = PlanarTestAudio(700, 5);
    for (const ControlExtreme& c : ControlExtremes()) {
        const PlanarAudio got = HeldRender(48000, With(c.param, c.value), in);
        EXPECT_TRUE(AllFinite(got)) << c.what;
        EXPECT_TRUE(SameBits(got, HeldRender(48000, With(c.param, c.nearestEnd), in))) << c.what;
    }
}

TEST(PlanarCrossFeedTest, TheEnabledPortProcessesFromHalfUpAndPassesTheAudioBelow)
{
    const PlanarAudio in = PlanarTestAudio(300, 9);
    const PlanarAudio processed = HeldRender(44100, With(paramBypass, 1.0f), in);
    ASSERT_FALSE(SameBits(processed, in));
    const struct {
        float port;
        bool processes;
    } cases[] = {{1.0f, true}, {0.5f, true}, {0.4999f, false}, {0.0f, false}, {7.0f, true}, {-3.0f, false}};
    for (const auto& c : cases)
        EXPECT_TRUE(SameBits(HeldRender(44100, With(paramBypass, c.port), in), c.processes ? processed : in)) << c.port;
}

TEST(PlanarCrossFeedTest, GlidesAChangedControlWithoutAStepAndLandsOnTheHeldRender)
{
    const struct {
        std::uint32_t param;
        float from, to;
    } changes[] = {
        {paramGainR, 10, 0}, {paramGainR, 0, 10}, {paramGainL, 10, 20}, {paramGainL, 20, 10}, {paramPanR, 40, 10},
        {paramPanR, 10, 40}, {paramPanL, 10, 45}, {paramPanL, 45, 10},  {paramBypass, 1, 0},  {paramBypass, 0, 1},
    };
    // A glide takes 10 ms: 441 frames at 44.1 kHz, 960 at 96 kHz. The change comes
    // at 45 ms, where both tones are far from 0, and the glide runs over several runs.
    const struct {
        std::uint32_t rate, glideFrames;
    } rates[] = {{44100, 441}, {96000, 960}};
    for (const auto& r : rates) {
        const PlanarAudio in = LowSines(r.rate);
        const std::size_t change = r.rate * 9 / 200, end = change + r.glideFrames, frames = in.left.size();
        for (const auto& c : changes) {
            const PortValues from = With(c.param, c.from), to = With(c.param, c.to);
            const PlanarAudio heldFrom = HeldRender(r.rate, from, in), heldTo = HeldRender(r.rate, to, in);
            PortRig rig(r.rate, from);
            PlanarAudio out = Silence(frames);
            rig.Run(in, out, 0, change);
            rig.controls = to;
            for (std::size_t at = change; at < frames; at += 97)
                rig.Run(in, out, at, std::min<std::size_t>(97, frames - at));

            const std::string what = "parameter " + std::to_string(c.param) + " from " + std::to_string(int(c.from)) +
                                     " to " + std::to_string(int(c.to)) + " at " + std::to_string(r.rate);
            const auto margin = GlideMargin(from, to, r.glideFrames);
            const std::vector<float>* outputs[2][3] = {{&out.left, &heldFrom.left, &heldTo.left},
                                                       {&out.right, &heldFrom.right, &heldTo.right}};
            for (int ch = 0; ch < 2; ++ch) {
                const std::vector<float>& got = *outputs[ch][0];
                const std::vector<float>& a = *outputs[ch][1];
                const std::vector<float>& b = *outputs[ch][2];
                const double held = std::max(LargestStep(a, change, end + 1), LargestStep(b, change, end + 1));
                EXPECT_LE(LargestStep(got, change, end + 1), held + margin[ch]) << what << ", channel " << ch;
                EXPECT_EQ(got[change], a[change]) << what << ": the glide starts at the old value";
                EXPECT_TRUE(std::equal(got.begin() + end, got.end(), b.begin() + end,
                                       [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; }))
                    << what << ": after the glide the output is the held render";
            }
        }
    }
}

TEST(PlanarCrossFeedTest, AChangeDuringAGlideStartsANewGlideFromWhereTheValueIs)
{
    // PanL 10 to 45, and a third of the way through back to 10: no step larger
    // than a glide between the two allows, and the held 10 once the second glide ends.
    const std::uint32_t rate = 48000, glideFrames = 480;
    const PlanarAudio in = LowSines(rate);
    const std::size_t change = 2160, back = change + glideFrames / 3, end = back + glideFrames;
    const PortValues low = With(paramPanL, 10), high = With(paramPanL, 45);
    const PlanarAudio heldLow = HeldRender(rate, low, in), heldHigh = HeldRender(rate, high, in);
    PortRig rig(rate, low);
    PlanarAudio out = Silence(in.left.size());
    rig.Run(in, out, 0, change);
    rig.controls = high;
    rig.Run(in, out, change, back - change);
    rig.controls = low;
    rig.Run(in, out, back, in.left.size() - back);

    const auto margin = GlideMargin(low, high, glideFrames);
    EXPECT_LE(LargestStep(out.left, change, end + 1),
              std::max(LargestStep(heldLow.left, change, end + 1), LargestStep(heldHigh.left, change, end + 1)) +
                  margin[0]);
    EXPECT_LE(LargestStep(out.right, change, end + 1),
              std::max(LargestStep(heldLow.right, change, end + 1), LargestStep(heldHigh.right, change, end + 1)) +
                  margin[1]);
    // Where it turns back the value is a third of the way: neither held render.
    EXPECT_NE(out.right[back], heldLow.right[back]);
    EXPECT_NE(out.right[back], heldHigh.right[back]);
    EXPECT_TRUE(SameBits(FramesFrom(out, end), FramesFrom(heldLow, end)));
}

TEST(PlanarCrossFeedTest, TakesThePortValuesAsTheyAreOnTheFirstRunAndAfterActivation)
{
    // A fresh instance, and one that ran at other values and was activated again,
    // render the held values from their first frame.
    const std::uint32_t rate = 48000;
    const PlanarAudio in = LowSines(rate);
    const PortValues values = {1.0f, 4.0f, 13.0f, 30.0f, 20.0f, 1.0f, 1.0f};
    const PlanarAudio held = HeldRender(rate, values, in);
    for (bool ranBefore : {false, true}) {
        PortRig rig(rate, With(paramBypass, 0.0f));
        PlanarAudio out = Silence(in.left.size());
        if (ranBefore) {
            rig.Run(in, out, 0, 1000);
            rig.effect.Activate();
        }
        rig.controls = values;
        rig.Run(in, out, 0, in.left.size());
        EXPECT_TRUE(SameBits(out, held)) << (ranBefore ? "after activation" : "fresh");
    }
}
