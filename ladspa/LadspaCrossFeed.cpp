// The LADSPA binding: the descriptor of the product's parameter table; the control
// ports are read once per run, and the effect glides to changed values.
#include "ladspa/LadspaCrossFeed.h"

#include "ladspa/LadspaDescriptor.h"

#include <new>

namespace corvane {

LadspaCrossFeed::LadspaCrossFeed(unsigned long sampleRate)
    : effect(sampleRate <= 0xFFFFFFFFul ? static_cast<std::uint32_t>(sampleRate) : 0)
{
}

const LADSPA_Descriptor* LadspaCrossFeed::Descriptor()
{
    // Built once, on the first call (thread-safe), and constant from then on. A host
    // out of memory finds no plug-in (and may ask again) rather than an exception
    // thrown through the C entry point.
    try {
        static LadspaDescriptor tables(ParamTable::Product());
        static const bool filled = [] {
            LADSPA_Descriptor& d = tables.Descriptor();
            d.instantiate = Instantiate;
            d.connect_port = ConnectPort;
            d.activate = Activate;
            d.run = Run;
            d.cleanup = Cleanup;
            return true;
        }();
        (void)filled;
        return &tables.Descriptor();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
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

void LadspaCrossFeed::Cleanup(LADSPA_Handle instance) { delete static_cast<LadspaCrossFeed*>(instance); }

}  // namespace corvane
