// The module's clap_entry, its only export: DPF's entry (DpfClapMain.cpp) behind a
// factory whose plug-ins are ClapGuard's.
#include "dpf/ClapGuard.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstring>
#include <new>

extern "C" const clap_plugin_entry_t corvane_dpf_clap_entry;

namespace corvane {
namespace {

const clap_plugin_factory_t* DpfFactory()
{
    return static_cast<const clap_plugin_factory_t*>(corvane_dpf_clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
}

std::uint32_t PluginCount(const clap_plugin_factory_t*) { return DpfFactory()->get_plugin_count(DpfFactory()); }

const clap_plugin_descriptor_t* Descriptor(const clap_plugin_factory_t*, std::uint32_t index)
{
    // DPF has one plug-in; it answers any index with its assertion's message.
    if (index >= PluginCount(nullptr)) return nullptr;
    return DpfFactory()->get_plugin_descriptor(DpfFactory(), index);
}

// DPF makes its plug-in whatever id it is asked for, and takes the host unchecked.
const clap_plugin_t* CreatePlugin(const clap_plugin_factory_t*, const clap_host_t* host, const char* id)
{
    const clap_plugin_descriptor_t* descriptor = Descriptor(nullptr, 0);
    if (host == nullptr || id == nullptr || descriptor == nullptr || std::strcmp(id, descriptor->id) != 0)
        return nullptr;
    const clap_plugin_t* dpf = DpfFactory()->create_plugin(DpfFactory(), host, id);
    if (dpf == nullptr) return nullptr;
    ClapGuard* guard = new (std::nothrow) ClapGuard(dpf);
    if (guard == nullptr) {
        dpf->destroy(dpf);
        return nullptr;
    }
    return guard->Plugin();
}

const clap_plugin_factory_t factory = {PluginCount, Descriptor, CreatePlugin};

bool Init(const char* path) { return path != nullptr && corvane_dpf_clap_entry.init(path); }

void Deinit() { corvane_dpf_clap_entry.deinit(); }

const void* GetFactory(const char* id)
{
    if (id == nullptr) return nullptr;
    if (std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0) return &factory;
    return corvane_dpf_clap_entry.get_factory(id);
}

}  // namespace
}  // namespace corvane

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {CLAP_VERSION, corvane::Init, corvane::Deinit,
                                                               corvane::GetFactory};
