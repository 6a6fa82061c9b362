// The LADSPA binding: ports, names and range hints from the parameter table; the
// control ports are read once per run, and the effect glides to changed values.
#include "ladspa/LadspaCrossFeed.h"

#include <cmath>
#include <cstring>
#include <new>

#ifndef CORVANE_MAKER
#error "CORVANE_MAKER must name the maker (the build passes it)"
#endif

namespace {

// The descriptor and the arrays it points to, filled once from the table.
struct DescriptorTables {
    LADSPA_Descriptor descriptor = {};
    LADSPA_PortDescriptor kinds[pluginPortCount] = {};
    const char* names[pluginPortCount] = {};
    LADSPA_PortRangeHint hints[pluginPortCount] = {};
    char labels[paramCount][33] = {};
};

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

void DescribeControl(DescriptorTables& tables, DWORD param)
{
    const MP_PARAMINFO& info = ParamTableRow(param).info;
    const std::uint32_t port = portFirstControl + param;
    char* label = tables.labels[param];
    for (std::size_t i = 0; i < 32 && info.szLabel[i] != 0; ++i)
        label[i] = info.szLabel[i] < 0x80 ? static_cast<char>(info.szLabel[i]) : '?';
    tables.kinds[port] = LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL;
    tables.names[port] = label;

    LADSPA_PortRangeHint& hint = tables.hints[port];
    const bool toggled = info.mpType == MPT_BOOL;
    // A toggled port carries no bounds (LADSPA allows only a default of 0 or 1 beside it).
    hint.HintDescriptor = toggled ? LADSPA_HINT_TOGGLED : LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE;
    if (info.mpType == MPT_INT || info.mpType == MPT_ENUM) hint.HintDescriptor |= LADSPA_HINT_INTEGER;
    hint.HintDescriptor |= DefaultHint(info.mpdMinValue, info.mpdMaxValue, PortDefault(param), toggled);
    hint.LowerBound = toggled ? 0.0f : info.mpdMinValue;
    hint.UpperBound = toggled ? 0.0f : info.mpdMaxValue;
}

// Fills the descriptor and the arrays it points to, in place.
void Fill(DescriptorTables& tables)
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
        tables.kinds[a.port] = a.kind;
        tables.names[a.port] = a.name;
    }
    for (DWORD param = 0; param < paramCount; ++param) DescribeControl(tables, param);

    LADSPA_Descriptor& d = tables.descriptor;
    d.UniqueID = LadspaCrossFeed::uniqueId;
    d.Label = "corvane";
    d.Properties = LADSPA_PROPERTY_HARD_RT_CAPABLE;
    d.Name = "Corvane";
    d.Maker = CORVANE_MAKER;
    d.Copyright = "Copyright (C) " CORVANE_MAKER;
    d.PortCount = pluginPortCount;
    d.PortDescriptors = tables.kinds;
    d.PortNames = tables.names;
    d.PortRangeHints = tables.hints;
}

}  // namespace

LadspaCrossFeed::LadspaCrossFeed(unsigned long sampleRate)
    : effect(sampleRate <= 0xFFFFFFFFul ? static_cast<std::uint32_t>(sampleRate) : 0)
{
}

const LADSPA_Descriptor* LadspaCrossFeed::Descriptor()
{
    // Filled once, on the first call (thread-safe), and constant from then on.
    static DescriptorTables tables;
    static const bool filled = [] {
        Fill(tables);
        tables.descriptor.instantiate = Instantiate;
        tables.descriptor.connect_port = ConnectPort;
        tables.descriptor.activate = Activate;
        tables.descriptor.run = Run;
        tables.descriptor.cleanup = Cleanup;
        return true;
    }();
    (void)filled;
    return &tables.descriptor;
}

LADSPA_Handle LadspaCrossFeed::Instantiate(const LADSPA_Descriptor*, unsigned long sampleRate)
{
    return new (std::nothrow) LadspaCrossFeed(sampleRate);
}

void LadspaCrossFeed::ConnectPort(LADSPA_Handle instance, unsigned long port, LADSPA_Data* data)
{
    if (instance == nullptr || port >= pluginPortCount) return;
    static_cast<LadspaCrossFeed*>(instance)->ports[port] = data;
}

void LadspaCrossFeed::Activate(LADSPA_Handle instance)
{
    if (instance != nullptr) static_cast<LadspaCrossFeed*>(instance)->effect.Activate();
}

void LadspaCrossFeed::Run(LADSPA_Handle instance, unsigned long frames)
{
    if (instance == nullptr) return;
    LadspaCrossFeed& self = *static_cast<LadspaCrossFeed*>(instance);
    self.effect.RunPorts(self.ports, frames);
}

void LadspaCrossFeed::Cleanup(LADSPA_Handle instance)
{
    delete static_cast<LadspaCrossFeed*>(instance);
}
