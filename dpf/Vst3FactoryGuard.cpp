// The guarded VST3 factory: DPF's own, but for the components it hands out.
#include "dpf/Vst3FactoryGuard.h"

#include "dpf/Vst3ComponentGuard.h"

#include <travesty/component.h>

#include <new>
#include <type_traits>

namespace corvane {

// The table is laid out as v3_plugin_factory_cpp: unknown, then the v1, v2 and v3 groups. Every
// guard shares it through its first member.
const v3_plugin_factory_cpp Vst3FactoryGuard::table = {{QueryInterface, Ref, Unref},
                                                       {FactoryInfo, ClassCount, ClassInfo, CreateInstance},
                                                       {ClassInfo2},
                                                       {ClassInfoUtf16, SetHostContext}};

v3_plugin_factory** Vst3FactoryGuard::Wrap(v3_plugin_factory** dpfFactory)
{
    // A null factory from DPF gives null, and nothing is allocated.
    if (dpfFactory == nullptr) return nullptr;
    auto* guard = new (std::nothrow) Vst3FactoryGuard(dpfFactory);
    if (guard == nullptr) {
        (*reinterpret_cast<v3_funknown**>(dpfFactory))->unref(dpfFactory);
        return nullptr;
    }
    return static_cast<v3_plugin_factory**>(guard->Face());
}

Vst3FactoryGuard& Vst3FactoryGuard::Of(void* self)
{
    static_assert(std::is_standard_layout_v<Vst3FactoryGuard>, "the host's pointer is the guard's first member");
    // functions is the first member at offset 0, so the host's pointer is the guard's own address.
    return *reinterpret_cast<Vst3FactoryGuard*>(self);
}

v3_result V3_API Vst3FactoryGuard::QueryInterface(void* self, const v3_tuid iid, void** object)
{
    Vst3FactoryGuard& guard = Of(self);
    const v3_result result = guard.Dpf()->query_interface(guard.dpf, iid, object);
    // DPF answers its factory interfaces with itself: the host gets this guard instead.
    if (result == V3_OK && object != nullptr && *object == guard.dpf) {
        *object = guard.Face();
        guard.references.fetch_add(1);
    }
    return result;
}

uint32_t V3_API Vst3FactoryGuard::Ref(void* self)
{
    Vst3FactoryGuard& guard = Of(self);
    guard.references.fetch_add(1);
    return guard.Dpf()->ref(guard.dpf);
}

uint32_t V3_API Vst3FactoryGuard::Unref(void* self)
{
    Vst3FactoryGuard& guard = Of(self);
    // DPF's count is taken before the guard may delete itself, and after that only the local value
    // is used.
    const uint32_t count = guard.Dpf()->unref(guard.dpf);
    if (guard.references.fetch_sub(1) == 1) delete &guard;
    return count;
}

v3_result V3_API Vst3FactoryGuard::FactoryInfo(void* self, v3_factory_info* info)
{
    Vst3FactoryGuard& guard = Of(self);
    return guard.Dpf()->v1.get_factory_info(guard.dpf, info);
}

int32_t V3_API Vst3FactoryGuard::ClassCount(void* self)
{
    Vst3FactoryGuard& guard = Of(self);
    return guard.Dpf()->v1.num_classes(guard.dpf);
}

v3_result V3_API Vst3FactoryGuard::ClassInfo(void* self, int32_t index, v3_class_info* info)
{
    Vst3FactoryGuard& guard = Of(self);
    return guard.Dpf()->v1.get_class_info(guard.dpf, index, info);
}

v3_result V3_API Vst3FactoryGuard::CreateInstance(void* self, const v3_tuid classId, const v3_tuid iid, void** instance)
{
    Vst3FactoryGuard& guard = Of(self);
    // A null out-pointer is refused before DPF is asked to make anything.
    if (instance == nullptr) return V3_INVALID_ARG;
    const v3_result result = guard.Dpf()->v1.create_instance(guard.dpf, classId, iid, instance);
    // A failure or null answer from DPF goes back exactly as DPF gave it.
    if (result != V3_OK || *instance == nullptr) return result;
    // What DPF made is a component when it answers for one (DPF also makes edit
    // controllers where its controller is a class apart).
    void* component = nullptr;
    auto* functions = *static_cast<v3_funknown**>(*instance);
    // An object that does not answer to the component interface is returned to the host unwrapped.
    if (functions->query_interface(*instance, v3_component_iid, &component) != V3_OK || component == nullptr)
        return result;
    // The extra reference from the query is dropped at once, leaving DPF's count where
    // create_instance put it.
    functions->unref(component);
    // An object is wrapped only when it answers to the component interface with its own pointer.
    if (component != *instance) return result;
    *instance = Vst3ComponentGuard::Wrap(*instance);
    return *instance != nullptr ? V3_OK : V3_NOT_INITIALIZED;
}

v3_result V3_API Vst3FactoryGuard::ClassInfo2(void* self, int32_t index, v3_class_info_2* info)
{
    Vst3FactoryGuard& guard = Of(self);
    return guard.Dpf()->v2.get_class_info_2(guard.dpf, index, info);
}

v3_result V3_API Vst3FactoryGuard::ClassInfoUtf16(void* self, int32_t index, v3_class_info_3* info)
{
    Vst3FactoryGuard& guard = Of(self);
    return guard.Dpf()->v3.get_class_info_utf16(guard.dpf, index, info);
}

v3_result V3_API Vst3FactoryGuard::SetHostContext(void* self, v3_funknown** context)
{
    Vst3FactoryGuard& guard = Of(self);
    return guard.Dpf()->v3.set_host_context(guard.dpf, context);
}

}  // namespace corvane
