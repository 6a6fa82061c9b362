// The guarded VST3 component and audio processor: checks, then DPF's own functions.
#include "dpf/Vst3ComponentGuard.h"

#include <cstddef>
#include <new>
#include <type_traits>

namespace corvane {

namespace {

// The first channels of a bus, as many as DPF reads (it stops at the plug-in's two
// channels a direction), are there.
bool ChannelsPresent(const v3_audio_bus_buffers* bus)
{
    // A missing bus, or one with no channels, passes. Of a real bus, only the first two channels
    // it claims are checked. For example, a six-channel bus with channel 4 null passes, but one
    // with channel 1 null is refused.
    if (bus == nullptr || bus->num_channels <= 0) return true;
    if (bus->channel_buffers_32 == nullptr) return false;
    for (int32_t i = 0; i < bus->num_channels && i < 2; ++i)
        if (bus->channel_buffers_32[i] == nullptr) return false;
    return true;
}

}  // namespace

// One table serves every guard. The host's component pointer is &componentFunctions, whose first
// word points here, so each call reaches the matching static function. The order of entries
// follows v3_component_cpp: unknown, plug-in base, then component.
const v3_component_cpp Vst3ComponentGuard::componentTable = {
    {QueryComponent, RefComponent, UnrefComponent},
    {Initialize, Terminate},
    {ControllerClassId, SetIoMode, BusCount, BusInfo, RoutingInfo, ActivateBus, SetActive, SetState, GetState}};

// This is the processor's table, reached the same way through &processorFunctions and laid out as
// v3_audio_processor_cpp.
const v3_audio_processor_cpp Vst3ComponentGuard::processorTable = {
    {QueryProcessor, RefProcessor, UnrefProcessor},
    {SetBusArrangements, BusArrangement, CanProcessSampleSize, LatencySamples, SetupProcessing, SetProcessing, Process,
     TailSamples}};

// The new guard's count of 1 stands for the host reference that DPF's factory just made.
void* Vst3ComponentGuard::Wrap(void* dpfComponent)
{
    auto* guard = new (std::nothrow) Vst3ComponentGuard(dpfComponent);
    if (guard == nullptr) {
        (*static_cast<v3_component_cpp**>(dpfComponent))->unref(dpfComponent);
        return nullptr;
    }
    return guard->ComponentFace();
}

Vst3ComponentGuard& Vst3ComponentGuard::OfComponent(void* self)
{
    static_assert(std::is_standard_layout_v<Vst3ComponentGuard>, "the host's pointers are the guard's members");
    // The host calls with self set to &componentFunctions. Subtracting that member's offset gives
    // back the guard, and the standard layout is what makes offsetof valid here.
    return *reinterpret_cast<Vst3ComponentGuard*>(static_cast<char*>(self) -
                                                  offsetof(Vst3ComponentGuard, componentFunctions));
}

Vst3ComponentGuard& Vst3ComponentGuard::OfProcessor(void* self)
{
    // processorFunctions sits one pointer past componentFunctions. Moving self back by that offset
    // finds the same guard.
    return *reinterpret_cast<Vst3ComponentGuard*>(static_cast<char*>(self) -
                                                  offsetof(Vst3ComponentGuard, processorFunctions));
}

v3_result Vst3ComponentGuard::Mapped(v3_result result, void** object, bool processorAsked)
{
    // Failures and null answers go back to the host untouched.
    if (result != V3_OK || object == nullptr || *object == nullptr) return result;
    // DPF's component makes its one processor at the first query for it.
    void* expected = nullptr;
    // Only the first processor DPF hands out is recorded. A later query cannot replace it, so the
    // processor face always refers to that one object.
    if (processorAsked) dpfProcessor.compare_exchange_strong(expected, *object);
    // A match is swapped for the face and counted, because the host will give that reference back
    // through one of the guard's unrefs. Any other object DPF returns goes out as DPF's own and is
    // not counted, since its unref never comes through the guard.
    if (*object == dpf) {
        *object = ComponentFace();
    } else if (*object == dpfProcessor.load()) {
        *object = ProcessorFace();
    } else {
        return result;
    }
    references.fetch_add(1);
    return result;
}

uint32_t Vst3ComponentGuard::Released(uint32_t dpfCount)
{
    // fetch_sub returns the count before it falls, so 1 means this was the host's last reference
    // through either face. For example, after Wrap (1), a ref (2) and a processor query (3), the
    // third unref deletes the guard. Only the argument is returned after the delete.
    if (references.fetch_sub(1) == 1) delete this;
    return dpfCount;
}

v3_result V3_API Vst3ComponentGuard::QueryComponent(void* self, const v3_tuid iid, void** object)
{
    Vst3ComponentGuard& guard = OfComponent(self);
    const bool processorAsked = v3_tuid_match(iid, v3_audio_processor_iid);
    // processorAsked is worked out from the iid before DPF answers, and it is the only way
    // dpfProcessor gets set.
    return guard.Mapped(guard.Dpf()->query_interface(guard.dpf, iid, object), object, processorAsked);
}

uint32_t V3_API Vst3ComponentGuard::RefComponent(void* self)
{
    Vst3ComponentGuard& guard = OfComponent(self);
    // The guard's count and DPF's count rise together, and the host is given DPF's count.
    guard.references.fetch_add(1);
    return guard.Dpf()->ref(guard.dpf);
}

uint32_t V3_API Vst3ComponentGuard::UnrefComponent(void* self)
{
    Vst3ComponentGuard& guard = OfComponent(self);
    // DPF's unref runs before Released, which may delete the guard, so no member is read after the
    // delete.
    return guard.Released(guard.Dpf()->unref(guard.dpf));
}

v3_result V3_API Vst3ComponentGuard::Initialize(void* self, v3_funknown** context)
{
    Vst3ComponentGuard& guard = OfComponent(self);
    // From here to GetState each call is forwarded unchanged to DPF's component, with DPF's
    // pointer passed as self.
    return guard.Dpf()->base.initialize(guard.dpf, context);
}

v3_result V3_API Vst3ComponentGuard::Terminate(void* self)
{
    Vst3ComponentGuard& guard = OfComponent(self);
    return guard.Dpf()->base.terminate(guard.dpf);
}

v3_result V3_API Vst3ComponentGuard::ControllerClassId(void* self, v3_tuid classId)
{
    Vst3ComponentGuard& guard = OfComponent(self);
    return guard.Dpf()->comp.get_controller_class_id(guard.dpf, classId);
}

v3_result V3_API Vst3ComponentGuard::SetIoMode(void* self, int32_t mode)
{
    Vst3ComponentGuard& guard = OfComponent(self);
    return guard.Dpf()->comp.set_io_mode(guard.dpf, mode);
}

int32_t V3_API Vst3ComponentGuard::BusCount(void* self, int32_t mediaType, int32_t direction)
{
    Vst3ComponentGuard& guard = OfComponent(self);
    return guard.Dpf()->comp.get_bus_count(guard.dpf, mediaType, direction);
}

v3_result V3_API Vst3ComponentGuard::BusInfo(void* self, int32_t mediaType, int32_t direction, int32_t index,
                                             v3_bus_info* info)
{
    Vst3ComponentGuard& guard = OfComponent(self);
    return guard.Dpf()->comp.get_bus_info(guard.dpf, mediaType, direction, index, info);
}

v3_result V3_API Vst3ComponentGuard::RoutingInfo(void* self, v3_routing_info* input, v3_routing_info* output)
{
    Vst3ComponentGuard& guard = OfComponent(self);
    return guard.Dpf()->comp.get_routing_info(guard.dpf, input, output);
}

v3_result V3_API Vst3ComponentGuard::ActivateBus(void* self, int32_t mediaType, int32_t direction, int32_t index,
                                                 v3_bool state)
{
    Vst3ComponentGuard& guard = OfComponent(self);
    return guard.Dpf()->comp.activate_bus(guard.dpf, mediaType, direction, index, state);
}

v3_result V3_API Vst3ComponentGuard::SetActive(void* self, v3_bool state)
{
    Vst3ComponentGuard& guard = OfComponent(self);
    return guard.Dpf()->comp.set_active(guard.dpf, state);
}

v3_result V3_API Vst3ComponentGuard::SetState(void* self, v3_bstream** stream)
{
    Vst3ComponentGuard& guard = OfComponent(self);
    return guard.Dpf()->comp.set_state(guard.dpf, stream);
}

v3_result V3_API Vst3ComponentGuard::GetState(void* self, v3_bstream** stream)
{
    Vst3ComponentGuard& guard = OfComponent(self);
    return guard.Dpf()->comp.get_state(guard.dpf, stream);
}

v3_result V3_API Vst3ComponentGuard::QueryProcessor(void* self, const v3_tuid iid, void** object)
{
    Vst3ComponentGuard& guard = OfProcessor(self);
    // The host can only hold this face after Mapped has recorded dpfProcessor, so the load is
    // never null here. It passes processorAsked as false so that nothing is recorded from the
    // processor's side.
    return guard.Mapped(guard.DpfProcessor()->query_interface(guard.dpfProcessor.load(), iid, object), object, false);
}

uint32_t V3_API Vst3ComponentGuard::RefProcessor(void* self)
{
    Vst3ComponentGuard& guard = OfProcessor(self);
    // Counting works as it does for the component face: both counts change, and DPF's is returned.
    guard.references.fetch_add(1);
    return guard.DpfProcessor()->ref(guard.dpfProcessor.load());
}

uint32_t V3_API Vst3ComponentGuard::UnrefProcessor(void* self)
{
    Vst3ComponentGuard& guard = OfProcessor(self);
    return guard.Released(guard.DpfProcessor()->unref(guard.dpfProcessor.load()));
}

v3_result V3_API Vst3ComponentGuard::SetBusArrangements(void* self, v3_speaker_arrangement* inputs, int32_t inputCount,
                                                        v3_speaker_arrangement* outputs, int32_t outputCount)
{
    Vst3ComponentGuard& guard = OfProcessor(self);
    return guard.DpfProcessor()->proc.set_bus_arrangements(guard.dpfProcessor.load(), inputs, inputCount, outputs,
                                                           outputCount);
}

v3_result V3_API Vst3ComponentGuard::BusArrangement(void* self, int32_t direction, int32_t index,
                                                    v3_speaker_arrangement* arrangement)
{
    Vst3ComponentGuard& guard = OfProcessor(self);
    return guard.DpfProcessor()->proc.get_bus_arrangement(guard.dpfProcessor.load(), direction, index, arrangement);
}

v3_result V3_API Vst3ComponentGuard::CanProcessSampleSize(void* self, int32_t sampleSize)
{
    Vst3ComponentGuard& guard = OfProcessor(self);
    return guard.DpfProcessor()->proc.can_process_sample_size(guard.dpfProcessor.load(), sampleSize);
}

uint32_t V3_API Vst3ComponentGuard::LatencySamples(void* self)
{
    Vst3ComponentGuard& guard = OfProcessor(self);
    return guard.DpfProcessor()->proc.get_latency_samples(guard.dpfProcessor.load());
}

v3_result V3_API Vst3ComponentGuard::SetupProcessing(void* self, v3_process_setup* setup)
{
    Vst3ComponentGuard& guard = OfProcessor(self);
    // DPF allocates max_block_size floats unchecked: a size of 0 or less is no setup.
    if (setup == nullptr || setup->max_block_size <= 0) return V3_INVALID_ARG;
    const v3_result result = guard.DpfProcessor()->proc.setup_processing(guard.dpfProcessor.load(), setup);
    // The limit is only raised or lowered once DPF has accepted the setup, so it always matches
    // the last buffer DPF allocated. For example, after a setup of 512, a process call of 600
    // frames is refused.
    if (result == V3_OK) guard.maxBlock.store(setup->max_block_size, std::memory_order_relaxed);
    return result;
}

v3_result V3_API Vst3ComponentGuard::SetProcessing(void* self, v3_bool state)
{
    Vst3ComponentGuard& guard = OfProcessor(self);
    return guard.DpfProcessor()->proc.set_processing(guard.dpfProcessor.load(), state);
}

v3_result V3_API Vst3ComponentGuard::Process(void* self, v3_process_data* data)
{
    Vst3ComponentGuard& guard = OfProcessor(self);
    if (data == nullptr) return V3_INVALID_ARG;
    // A call with no frames goes to DPF without these checks.
    if (data->nframes > 0) {
        // maxBlock is 0 before any setup succeeds, so every call with frames before that point is
        // refused.
        if (data->nframes > guard.maxBlock.load(std::memory_order_relaxed)) return V3_INVALID_ARG;
        // DPF reads the first bus each way wherever there is one, whatever the bus counts say.
        if (!ChannelsPresent(data->inputs) || !ChannelsPresent(data->outputs)) return V3_INVALID_ARG;
    }
    return guard.DpfProcessor()->proc.process(guard.dpfProcessor.load(), data);
}

uint32_t V3_API Vst3ComponentGuard::TailSamples(void* self)
{
    Vst3ComponentGuard& guard = OfProcessor(self);
    return guard.DpfProcessor()->proc.get_tail_samples(guard.dpfProcessor.load());
}

}  // namespace corvane
