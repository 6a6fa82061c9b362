// One VST3 component as the host holds it: DPF's component and audio processor behind
// interfaces of the module's own, whose process checks what DPF takes unchecked.
#pragma once

#include <travesty/audio_processor.h>
#include <travesty/component.h>

#include <atomic>
#include <cstdint>

namespace corvane {

// The audio processor's setup_processing and process are checked before DPF's run:
// - DPF allocates a scratch channel of max_block_size floats in setup_processing and
//   clears nframes of it in every process call: a setup with no block size, or a process
//   call of more frames than the last setup announced (or before any setup), is refused
//   with V3_INVALID_ARG and DPF is not called;
// - a process call whose bus gives null channels (DPF would run the effect on them) is
//   refused the same way.
// Every other call is DPF's own, made on DPF's object. query_interface answers are
// mapped back: where DPF would hand out its component or processor, the host gets this
// guard's face for it, so the host never holds DPF's processor unguarded. Each ref and
// unref is passed on to DPF's object, which counts as it always has; the guard goes when
// the host has released both faces. process allocates nothing and takes no lock.
class Vst3ComponentGuard {
public:
    // Takes the host's reference to `dpfComponent`, just made by DPF's factory. Null when
    // there is no memory, the reference then released.
    static void* Wrap(void* dpfComponent);

private:
    explicit Vst3ComponentGuard(void* dpfComponent) : dpf(dpfComponent) {}

    static Vst3ComponentGuard& OfComponent(void* self);
    static Vst3ComponentGuard& OfProcessor(void* self);
    void* ComponentFace() { return &componentFunctions; }
    void* ProcessorFace() { return &processorFunctions; }
    v3_component_cpp* Dpf() const { return *static_cast<v3_component_cpp**>(dpf); }
    v3_audio_processor_cpp* DpfProcessor() const { return *static_cast<v3_audio_processor_cpp**>(dpfProcessor.load()); }

    // DPF's answer to a query, with DPF's objects swapped for this guard's faces.
    // `processorAsked`: the query was the component's for the audio processor.
    v3_result Mapped(v3_result result, void** object, bool processorAsked);
    uint32_t Released(uint32_t dpfCount);

    static v3_result V3_API QueryComponent(void* self, const v3_tuid iid, void** object);
    static uint32_t V3_API RefComponent(void* self);
    static uint32_t V3_API UnrefComponent(void* self);
    static v3_result V3_API Initialize(void* self, v3_funknown** context);
    static v3_result V3_API Terminate(void* self);
    static v3_result V3_API ControllerClassId(void* self, v3_tuid classId);
    static v3_result V3_API SetIoMode(void* self, int32_t mode);
    static int32_t V3_API BusCount(void* self, int32_t mediaType, int32_t direction);
    static v3_result V3_API BusInfo(void* self, int32_t mediaType, int32_t direction, int32_t index, v3_bus_info* info);
    static v3_result V3_API RoutingInfo(void* self, v3_routing_info* input, v3_routing_info* output);
    static v3_result V3_API ActivateBus(void* self, int32_t mediaType, int32_t direction, int32_t index, v3_bool state);
    static v3_result V3_API SetActive(void* self, v3_bool state);
    static v3_result V3_API SetState(void* self, v3_bstream** stream);
    static v3_result V3_API GetState(void* self, v3_bstream** stream);

    static v3_result V3_API QueryProcessor(void* self, const v3_tuid iid, void** object);
    static uint32_t V3_API RefProcessor(void* self);
    static uint32_t V3_API UnrefProcessor(void* self);
    static v3_result V3_API SetBusArrangements(void* self, v3_speaker_arrangement* inputs, int32_t inputCount,
                                               v3_speaker_arrangement* outputs, int32_t outputCount);
    static v3_result V3_API BusArrangement(void* self, int32_t direction, int32_t index,
                                           v3_speaker_arrangement* arrangement);
    static v3_result V3_API CanProcessSampleSize(void* self, int32_t sampleSize);
    static uint32_t V3_API LatencySamples(void* self);
    static v3_result V3_API SetupProcessing(void* self, v3_process_setup* setup);
    static v3_result V3_API SetProcessing(void* self, v3_bool state);
    static v3_result V3_API Process(void* self, v3_process_data* data);
    static uint32_t V3_API TailSamples(void* self);

    static const v3_component_cpp componentTable;
    static const v3_audio_processor_cpp processorTable;

    // The first member: the host's component pointer is its address.
    const v3_component_cpp* componentFunctions = &componentTable;
    // The host's processor pointer is this member's address.
    const v3_audio_processor_cpp* processorFunctions = &processorTable;
    void* dpf;
    // DPF's processor, once the host has asked for it (DPF keeps one per component).
    std::atomic<void*> dpfProcessor{nullptr};
    // The host's references to both faces.
    std::atomic<std::uint32_t> references{1};
    // The block size of the last setup DPF took; 0 before any.
    std::atomic<std::int32_t> maxBlock{0};
};

}  // namespace corvane
