// The LADSPA descriptor: ports, names and range hints from the parameter table.
#include "ladspa/LadspaDescriptor.h"

#include "effect/PluginPorts.h"

#include <cmath>

namespace corvane {

#ifndef CORVANE_MAKER
#error "CORVANE_MAKER must name the maker (the build passes it)"
#endif

namespace {

// LADSPA states a default only as one of a few fixed points, which hosts compute
// from the range in float: 0, 1, 100, 440, the ends, and a quarter, half and
// three quarters of the way up. The port's default is stated where it is one of
// them, and otherwise as the nearest of them inside the range (the first one
// listed on a tie), so that a host which takes the defaults starts close to the
// effect's own (PanL's 10 of 0..50 becomes 12.5, PanR's 40 becomes 37.5). A
// toggled port has only 0 and 1.
LADSPA_PortRangeHintDescriptor DefaultHint(float minimum, float maximum, float wanted, bool toggled)
{
    if (toggled) return wanted >= 0.5f ? LADSPA_HINT_DEFAULT_1 : LADSPA_HINT_DEFAULT_0;
    const struct {
        float point;
        LADSPA_PortRangeHintDescriptor hint;
    } points[] = {
        {0.0f, LADSPA_HINT_DEFAULT_0},
        {1.0f, LADSPA_HINT_DEFAULT_1},
        {100.0f, LADSPA_HINT_DEFAULT_100},
        {440.0f, LADSPA_HINT_DEFAULT_440},
        {minimum, LADSPA_HINT_DEFAULT_MINIMUM},
        {maximum, LADSPA_HINT_DEFAULT_MAXIMUM},
        {minimum * 0.75f + maximum * 0.25f, LADSPA_HINT_DEFAULT_LOW},
        {minimum * 0.5f + maximum * 0.5f, LADSPA_HINT_DEFAULT_MIDDLE},
        {minimum * 0.25f + maximum * 0.75f, LADSPA_HINT_DEFAULT_HIGH},
    };
    LADSPA_PortRangeHintDescriptor best = LADSPA_HINT_DEFAULT_NONE;
    float bestDistance = 0.0f;
    for (const auto& p : points) {
        if (p.point < minimum || p.point > maximum) continue;
        const float distance = std::fabs(p.point - wanted);
        if (best == LADSPA_HINT_DEFAULT_NONE || distance < bestDistance) {
            best = p.hint;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

LadspaDescriptor::LadspaDescriptor(const ParamTable& table)
    : kinds(portFirstControl + table.Described()), names(kinds.size()), hints(kinds.size()), labels(table.Described())
{
    const struct {
        std::uint32_t port;
        LADSPA_PortDescriptor kind;
        const char* name;
    } audio[] = {
        {portInLeft, LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO, "Left in"},
        {portInRight, LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO, "Right in"},
        {portOutLeft, LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO, "Left out"},
        {portOutRight, LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO, "Right out"},
    };
    for (const auto& a : audio) {
        kinds[a.port] = a.kind;
        names[a.port] = a.name;
    }
    for (DWORD param = 0; param < table.Described(); ++param) DescribeControl(table, param);

    LADSPA_Descriptor& d = descriptor;
    d.UniqueID = uniqueId;
    d.Label = "corvane";
    d.Properties = LADSPA_PROPERTY_HARD_RT_CAPABLE;
    // Hosts that load both formats list them side by side by name, and Audacity's
    // scripts reach an effect by its name alone: the name says which one this is.
    // Hosts store the label and the ID, which stay as they are.
    d.Name = "Corvane (LADSPA)";
    d.Maker = CORVANE_MAKER;
    d.Copyright = "Copyright (C) " CORVANE_MAKER;
    d.PortCount = kinds.size();
    d.PortDescriptors = kinds.data();
    d.PortNames = names.data();
    d.PortRangeHints = hints.data();
}

void LadspaDescriptor::DescribeControl(const ParamTable& table, DWORD param)
{
    const ParamDescriptor& row = table.Row(param);
    const MP_PARAMINFO& info = row.info;
    const std::uint32_t port = portFirstControl + param;
    labels[param] = AsciiLabel(row);
    kinds[port] = LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL;
    names[port] = labels[param].c_str();

    LADSPA_PortRangeHint& hint = hints[port];
    const bool toggled = PortIsToggled(table, param);
    // A toggled port carries no bounds (LADSPA allows only a default of 0 or 1 beside it).
    hint.HintDescriptor = toggled ? LADSPA_HINT_TOGGLED : LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE;
    if (PortIsInteger(table, param)) hint.HintDescriptor |= LADSPA_HINT_INTEGER;
    hint.HintDescriptor |= DefaultHint(info.mpdMinValue, info.mpdMaxValue, PortDefault(table, param), toggled);
    hint.LowerBound = toggled ? 0.0f : info.mpdMinValue;
    hint.UpperBound = toggled ? 0.0f : info.mpdMaxValue;
}

}  // namespace corvane
