// Planar audio and the table of control values outside their ranges.
#include "support/PluginControlCases.h"

#include "effect/PluginPorts.h"
#include "support/CrossFeedLaw.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace corvane {

// Built once during static initialization by calling PortDefault on each of the paramCount rows of
// the product table.
const PortValues defaultPortValues = [] {
    PortValues values{};
    for (std::uint32_t param = 0; param < paramCount; ++param)
        values[param] = PortDefault(ParamTable::Product(), param);
    return values;
}();

PlanarAudio PlanarTestAudio(std::size_t frames, std::uint32_t seed)
{
    // Drawn as one interleaved run of twice the frames, so even samples go left and odd go right:
    // with 3 frames, left takes samples 0, 2, 4 and right 1, 3, 5.
    const std::vector<float> interleaved = TestAudio(2 * frames, seed);
    PlanarAudio audio;
    for (std::size_t k = 0; k < frames; ++k) {
        audio.left.push_back(interleaved[2 * k]);
        audio.right.push_back(interleaved[2 * k + 1]);
    }
    return audio;
}

bool SameBits(const PlanarAudio& a, const PlanarAudio& b)
{
    const auto same = [](const std::vector<float>& x, const std::vector<float>& y) {
        // Compares bit patterns, not values: -0 and +0 differ, and NaNs with the same bits match.
        // The empty test keeps memcmp off a data() that may be null.
        return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) == 0);
    };
    return same(a.left, b.left) && same(a.right, b.right);
}

PlanarAudio FramesFrom(const PlanarAudio& audio, std::size_t from)
{
    // `from` must not pass either channel's size; at the size both channels come back empty.
    return {std::vector<float>(audio.left.begin() + from, audio.left.end()),
            std::vector<float>(audio.right.begin() + from, audio.right.end())};
}

bool AllFinite(const PlanarAudio& audio)
{
    for (const std::vector<float>* channel : {&audio.left, &audio.right})
        for (float sample : *channel)
            if (!std::isfinite(sample)) return false;
    return true;
}

namespace {

std::string Describe(const char* label, float value)
{
    char text[64];
    // Nine significant digits tell any two floats apart, so the value just past an end prints
    // apart from the end: the float after 20 prints as 20.0000019.
    std::snprintf(text, sizeof text, "%s %.9g", label, static_cast<double>(value));
    return text;
}

}  // namespace

std::vector<ControlExtreme> ControlExtremes()
{
    // The display ranges of the five controls that change the audio, written out.
    const struct {
        std::uint32_t param;
        const char* label;
        float low, high;
    } ranges[] = {
        {paramBypass, "Enabled", 0.0f, 1.0f}, {paramGainR, "GainR", 0.0f, 20.0f}, {paramGainL, "GainL", 0.0f, 20.0f},
        {paramPanR, "PanR", 0.0f, 50.0f},     {paramPanL, "PanL", 0.0f, 50.0f},
    };
    const float infinity = std::numeric_limits<float>::infinity();
    std::vector<ControlExtreme> cases;
    // Twelve cases for each of the five ranges, 60 in all; the ends themselves are cases too, each
    // expected to render as itself.
    for (const auto& r : ranges) {
        // Below a low end of 0, the float next to the end is the smallest negative denormal, not a
        // normal number.
        const float below[] = {-infinity, -FLT_MAX, -1e30f, r.low - 1.0f, std::nextafter(r.low, -infinity), r.low};
        const float above[] = {r.high, std::nextafter(r.high, infinity), r.high + 1.0f, 1e30f, FLT_MAX, infinity};
        for (float value : below) cases.push_back({r.param, value, r.low, Describe(r.label, value)});
        for (float value : above) cases.push_back({r.param, value, r.high, Describe(r.label, value)});
    }
    return cases;
}

void ExpectExtremesRenderAsTheNearestEnd(const FreshRender& render, std::uint32_t seed)
{
    const PlanarAudio in = PlanarTestAudio(600, seed);
    for (const ControlExtreme& c : ControlExtremes()) {
        // Only the port under test moves off its default; both renders use fresh instances, so no
        // earlier case leaves state behind.
        PortValues at = defaultPortValues, end = defaultPortValues;
        at[c.param] = c.value;
        end[c.param] = c.nearestEnd;
        const PlanarAudio got = render(at, in);
        EXPECT_TRUE(AllFinite(got)) << c.what;
        EXPECT_TRUE(SameBits(got, render(end, in))) << c.what;
    }
}

void ExpectTheSwitchProcessesAtOneAndPassesAtZero(const FreshRender& render, std::uint32_t seed)
{
    const PlanarAudio in = PlanarTestAudio(300, seed);
    PortValues on = defaultPortValues, off = defaultPortValues;
    off[paramBypass] = 0.0f;
    // At the defaults the switch is 1, so some bit must change; at 0 every bit must come through
    // unchanged.
    EXPECT_FALSE(SameBits(render(on, in), in));
    EXPECT_TRUE(SameBits(render(off, in), in));
}

}  // namespace corvane
