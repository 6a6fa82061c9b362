// The port layout the Linux plug-in formats (LV2 and LADSPA) share: two audio
// inputs, two audio outputs, then one control input per parameter in table order.
// Hosts store presets and connections by these indices: they never change.
#pragma once

#include "effect/ParamTable.h"

#include <cstdint>

enum PluginPort : std::uint32_t {
    portInLeft = 0,
    portInRight = 1,
    portOutLeft = 2,
    portOutRight = 3,
    portFirstControl = 4,  // parameter i is port portFirstControl + i
};

constexpr std::uint32_t pluginPortCount = portFirstControl + paramCount;

// The parameter a control port holds, for ports from portFirstControl on.
constexpr std::uint32_t ParamOfPort(std::uint32_t port)
{
    return port - portFirstControl;
}
