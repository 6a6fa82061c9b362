// What the tests of the Linux plug-ins share: planar stereo audio, the control
// ports' default values, and the table of control values far outside their ranges.
#pragma once

#include "effect/ParamTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane {

// Separate left and right buffers, as the plug-ins' hosts hand them over.
struct PlanarAudio {
    std::vector<float> left, right;
};

// `frames` frames of TestAudio (finite, mostly between −1 and 1), split in two.
PlanarAudio PlanarTestAudio(std::size_t frames, std::uint32_t seed);
bool SameBits(const PlanarAudio& a, const PlanarAudio& b);
// The frames of `audio` from `from` on.
PlanarAudio FramesFrom(const PlanarAudio& audio, std::size_t from);
bool AllFinite(const PlanarAudio& audio);

// Values of the control ports in table order: Enabled GainR GainL PanR PanL XGain XPan.
using PortValues = std::array<float, paramCount>;

// The ports' defaults as the plug-ins state them (PortDefault of each row: Enabled 1,
// processing, and every other port at its parameter's neutral value).
extern const PortValues defaultPortValues;

// One control port's value and the end of its range nearest to it.
struct ControlExtreme {
    std::uint32_t param;
    float value;
    float nearestEnd;
    std::string what;
};

// For each control that changes the audio (the switch, both gains, both pans):
// ±FLT_MAX, ±1e30, ±infinity, 1 past each end, the float next to each end
// outside the range, and the ends themselves.
std::vector<ControlExtreme> ControlExtremes();

// A fresh instance of a plug-in, activated, rendering `in` with its control ports
// at `values`.
using FreshRender = std::function<PlanarAudio(const PortValues& values, const PlanarAudio& in)>;

// The cases every plug-in format's binding must render alike, run through `render`
// on test audio of `seed`: every ControlExtremes value renders as its range's
// nearest end, with finite samples; the switch at 1 processes and at 0 passes the
// audio unchanged.
void ExpectExtremesRenderAsTheNearestEnd(const FreshRender& render, std::uint32_t seed);
void ExpectTheSwitchProcessesAtOneAndPassesAtZero(const FreshRender& render, std::uint32_t seed);

}  // namespace corvane
