// The LADSPA descriptor of a parameter table and the arrays it points to.
#pragma once

#include "effect/ParamTable.h"

#include <ladspa.h>

#include <string>
#include <vector>

namespace corvane {

// The plug-in's descriptor: the four audio ports, then one control port per
// parameter of the table, with names and range hints from its rows. The callbacks
// are left null for the plug-in to set. Built once, outside the audio thread; the
// descriptor points into this object, which therefore neither moves nor copies.
class LadspaDescriptor {
public:
    // The plug-in's unique LADSPA ID: the low 24 bits of the first field of the
    // DirectShow filter's class id {D279BAC6-...}. Hosts store it in their
    // projects: it never changes.
    static constexpr unsigned long uniqueId = 0x79BAC6;

    explicit LadspaDescriptor(const ParamTable& table);
    LadspaDescriptor(const LadspaDescriptor&) = delete;
    LadspaDescriptor& operator=(const LadspaDescriptor&) = delete;

    LADSPA_Descriptor& Descriptor() { return descriptor; }

private:
    void DescribeControl(const ParamTable& table, DWORD param);

    LADSPA_Descriptor descriptor = {};
    std::vector<LADSPA_PortDescriptor> kinds;
    std::vector<const char*> names;
    std::vector<LADSPA_PortRangeHint> hints;
    std::vector<std::string> labels;  // the control ports' names
};

}  // namespace corvane
