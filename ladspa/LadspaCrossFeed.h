// One instance of the LADSPA plug-in: the host's port buffers and the effect's state.
#pragma once

#include "effect/PlanarCrossFeed.h"
#include "effect/PluginPorts.h"

#include <ladspa.h>

namespace corvane {

// The LADSPA callbacks of the plug-in. The host calls instantiate, activate and
// cleanup outside its audio thread, connect_port and run on it (never at the same time
// as each other); run allocates nothing and takes no lock.
class LadspaCrossFeed {
public:
    // The descriptor the shared object hands out, built from the product's
    // parameter table (see LadspaDescriptor.h); null when memory runs out.
    static const LADSPA_Descriptor* Descriptor();

private:
    explicit LadspaCrossFeed(unsigned long sampleRate);

    static LADSPA_Handle Instantiate(const LADSPA_Descriptor*, unsigned long sampleRate);
    static void ConnectPort(LADSPA_Handle instance, unsigned long port, LADSPA_Data* data);
    // The next run takes the control values as they are, without a glide.
    static void Activate(LADSPA_Handle instance);
    static void Run(LADSPA_Handle instance, unsigned long frames);
    static void Cleanup(LADSPA_Handle instance);

    LADSPA_Data* ports[pluginPortCount] = {};
    PlanarCrossFeed effect;
};

}  // namespace corvane
