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

// Whether a control port is published as a toggle (LV2 lv2:toggled, LADSPA
// LADSPA_HINT_TOGGLED): the switches, but for the enable switch. GStreamer's lv2
// and ladspa elements start every toggled port at false whatever its stated
// default, which at the enable switch would bypass the effect; so that one is an
// integer port from 0 to 1 instead, which they start at its default (1). The
// panel's link switches change no sample and stay toggles.
inline bool PortIsToggled(const ParamTable& table, std::uint32_t param)
{
    return table.Row(param).info.mpType == MPT_BOOL && !PortIsEnableSwitch(param);
}

// Whether a control port takes whole numbers only: integer and enumeration
// parameters, and the switches not published as toggles.
inline bool PortIsInteger(const ParamTable& table, std::uint32_t param)
{
    const MP_TYPE type = table.Row(param).info.mpType;
    return type == MPT_INT || type == MPT_ENUM || (type == MPT_BOOL && !PortIsToggled(table, param));
}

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
