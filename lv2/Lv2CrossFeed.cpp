// The LV2 binding: the control ports are read once per Run; the effect glides to
// changed values and holds them after activation.
#include "lv2/Lv2CrossFeed.h"

#include <cmath>
#include <new>

namespace corvane {

#ifndef CORVANE_LV2_URI
#error "CORVANE_LV2_URI must name the plug-in's URI (the build passes it)"
#endif

Lv2CrossFeed::Lv2CrossFeed(double sampleRate) : effect(PlanarCrossFeed::WholeRate(sampleRate)) {}

const LV2_Descriptor* Lv2CrossFeed::Descriptor()
{
    // Built on the first call and shared by every caller. The fields follow LV2_Descriptor's
    // order, and the null slot is deactivate, which LV2 allows to be absent.
    static const LV2_Descriptor descriptor = {
        CORVANE_LV2_URI, Instantiate, ConnectPort, Activate, Run, nullptr, Cleanup, ExtensionData,
    };
    return &descriptor;
}

LV2_Handle Lv2CrossFeed::Instantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const*)
{
    // Out of memory yields a null handle, which the host sees as a failed instantiation, instead
    // of an exception thrown through the C interface.
    return new (std::nothrow) Lv2CrossFeed(sampleRate);
}

void Lv2CrossFeed::ConnectPort(LV2_Handle instance, uint32_t port, void* data)
{
    // A null instance or an index past the plug-in's ports is ignored, so no write lands outside
    // ports.
    if (instance == nullptr || port >= pluginPortCount) return;
    static_cast<Lv2CrossFeed*>(instance)->ports[port] = static_cast<float*>(data);
}

void Lv2CrossFeed::Activate(LV2_Handle instance)
{
    if (instance != nullptr) static_cast<Lv2CrossFeed*>(instance)->effect.Activate();
}

void Lv2CrossFeed::Run(LV2_Handle instance, uint32_t frames)
{
    if (instance == nullptr) return;
    Lv2CrossFeed& self = *static_cast<Lv2CrossFeed*>(instance);
    // The effect reads the port buffers connected so far.
    self.effect.RunPorts(self.ports, frames);
}

void Lv2CrossFeed::Cleanup(LV2_Handle instance) { delete static_cast<Lv2CrossFeed*>(instance); }

// No extensions: null for every URI.
const void* Lv2CrossFeed::ExtensionData(const char*) { return nullptr; }

}  // namespace corvane
