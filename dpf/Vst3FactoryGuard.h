// DPF's VST3 factory behind a factory of the module's own, whose components are
// Vst3ComponentGuard's.
#pragma once

#include <travesty/factory.h>

#include <atomic>
#include <cstdint>

namespace corvane {

// Every call is DPF's factory's own, but create_instance: a component DPF makes is handed
// to the host inside a Vst3ComponentGuard. The host's references are DPF's too (each ref
// and unref of the guard is passed on), so DPF counts what it always has; the guard goes
// when the host's last reference does. Any thread the host calls a factory on.
class Vst3FactoryGuard {
public:
    // Takes the host's reference to `dpfFactory` (as DPF's GetPluginFactory returns it).
    // Null when there is no memory, the reference then released.
    static v3_plugin_factory** Wrap(v3_plugin_factory** dpfFactory);

private:
    explicit Vst3FactoryGuard(v3_plugin_factory** dpfFactory) : dpf(dpfFactory) {}

    static Vst3FactoryGuard& Of(void* self);
    void* Face() { return &functions; }
    v3_plugin_factory_cpp* Dpf() const { return *reinterpret_cast<v3_plugin_factory_cpp**>(dpf); }

    static v3_result V3_API QueryInterface(void* self, const v3_tuid iid, void** object);
    static uint32_t V3_API Ref(void* self);
    static uint32_t V3_API Unref(void* self);
    static v3_result V3_API FactoryInfo(void* self, v3_factory_info* info);
    static int32_t V3_API ClassCount(void* self);
    static v3_result V3_API ClassInfo(void* self, int32_t index, v3_class_info* info);
    static v3_result V3_API CreateInstance(void* self, const v3_tuid classId, const v3_tuid iid, void** instance);
    static v3_result V3_API ClassInfo2(void* self, int32_t index, v3_class_info_2* info);
    static v3_result V3_API ClassInfoUtf16(void* self, int32_t index, v3_class_info_3* info);
    static v3_result V3_API SetHostContext(void* self, v3_funknown** context);

    static const v3_plugin_factory_cpp table;

    // The first member: the host's pointer is its address.
    const v3_plugin_factory_cpp* functions = &table;
    v3_plugin_factory** dpf;
    std::atomic<std::uint32_t> references{1};
};

}  // namespace corvane
