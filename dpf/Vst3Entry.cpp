// The module's GetPluginFactory: DPF's factory (DpfVst3Main.cpp) behind
// Vst3FactoryGuard. DPF's module entry and exit functions are exported as they are.
#include "dpf/Vst3FactoryGuard.h"

extern "C" const void* corvane_dpf_vst3_factory(void);

#if defined(_WIN32)
// DPF's .def file names the module's exports.
#define CORVANE_VST3_EXPORT extern "C"
#else
#define CORVANE_VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif

CORVANE_VST3_EXPORT const void* GetPluginFactory(void);

const void* GetPluginFactory(void)
{
    auto* dpf = static_cast<v3_plugin_factory**>(const_cast<void*>(corvane_dpf_vst3_factory()));
    return corvane::Vst3FactoryGuard::Wrap(dpf);
}
