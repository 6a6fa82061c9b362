// The port layout the Linux plug-in formats (LV2 and LADSPA) share: two audio
// inputs, two audio outputs, then one control input per parameter in table order
// (pluginPortCount ports for the product's table).
// Hosts store presets and connections by these indices: they never change.
#pragma once

#include "effect/ParamTable.h"

#include <cstdint>

namespace corvane {

enum PluginPort : std::uint32_t {
    portInLeft = 0,
    portInRight = 1,
    portOutLeft = 2,
    portOutRight = 3,
    portFirstControl = 4,  // parameter i is port portFirstControl + i
};

constexpr std::uint32_t pluginPortCount = portFirstControl + paramCount;

// The parameter a control port holds, for ports from portFirstControl on.
constexpr std::uint32_t ParamOfPort(std::uint32_t port) { return port - portFirstControl; }

// The switch port carries the parameter's label, "Enabled", and means what it
// says: from 0.5 up (1, its default) the cross-feed is applied, below 0.5 the
// audio passes through. The parameter's own display value means the opposite
// (from 0.5 up it bypasses), so this port's value is turned over on the way in.
constexpr bool PortIsEnableSwitch(std::uint32_t param) { return param == paramBypass; }

// The display value a control port's value stands for (NaN stays NaN).
inline float DisplayOfPortValue(std::uint32_t param, float portValue)
{
    if (!PortIsEnableSwitch(param) || portValue != portValue) return portValue;
    return portValue >= 0.5f ? 0.0f : 1.0f;
}

// A control port's default: the neutral display value of parameter `param` of the
// table, as the port states it.
inline float PortDefault(const ParamTable& table, std::uint32_t param)
{
    const float neutral = table.Row(param).info.mpdNeutralValue;
    if (!PortIsEnableSwitch(param)) return neutral;
    return neutral >= 0.5f ? 0.0f : 1.0f;
}

}  // namespace corvane
