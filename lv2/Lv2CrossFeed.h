// One instance of the LV2 plug-in: the host's port buffers and the effect's state.
#pragma once

#include "effect/PlanarCrossFeed.h"
#include "effect/PluginPorts.h"

#include <lv2/core/lv2.h>

namespace corvane {

// The LV2 callbacks of the plug-in. The host calls Instantiate, Activate and Cleanup
// from a non-real-time thread, ConnectPort and Run from its audio thread (never at the
// same time as each other, as the LV2 threading classes require); Run allocates
// nothing and takes no lock.
class Lv2CrossFeed {
public:
    // The descriptor the bundle's shared object hands out, with this plug-in's URI.
    static const LV2_Descriptor* Descriptor();

private:
    explicit Lv2CrossFeed(double sampleRate);

    static LV2_Handle Instantiate(const LV2_Descriptor*, double sampleRate, const char* bundlePath,
                                  const LV2_Feature* const* features);
    static void ConnectPort(LV2_Handle instance, uint32_t port, void* data);
    // The next Run takes the control values as they are, without a glide.
    static void Activate(LV2_Handle instance);
    static void Run(LV2_Handle instance, uint32_t frames);
    static void Cleanup(LV2_Handle instance);
    static const void* ExtensionData(const char* uri);

    float* ports[pluginPortCount] = {};
    PlanarCrossFeed effect;
};

}  // namespace corvane
