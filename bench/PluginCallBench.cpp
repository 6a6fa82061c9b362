// One call of each plug-in format as a host makes it, on the same buffers (a block
// of 1,024 frames, inputs and outputs apart, every value held at its default): the
// LV2 plug-in's run, the CLAP plug-in's process and the VST3 plug-in's process,
// each module loaded as its hosts load it; and the effect's own Render on those
// buffers, the part of each call that is the audio itself.
#include "effect/PlanarCrossFeed.h"
#include "effect/PluginPorts.h"
#include "support/PluginControlCases.h"

#include <benchmark/benchmark.h>
#include <clap/entry.h>
#include <clap/plugin-factory.h>
#include <dlfcn.h>
#include <lv2/core/lv2.h>
#include <travesty/audio_processor.h>
#include <travesty/component.h>
#include <travesty/factory.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace corvane;

namespace {

// One rate for every call: the LV2 instantiate, the CLAP activate, the VST3 process setup, and the
// effect's own constructor, where the conversion to an integer keeps 48000 exact.
constexpr double rate = 48000.0;
// The frame count of every call, and also the largest block each plug-in is told to expect (CLAP's
// maximum frames, VST3's maximum block size), so a call never exceeds what was announced.
constexpr std::uint32_t blockFrames = 1024;

// The buffers every call renders: audio between 0 and 0.25 in, separate outputs.
struct Buffers {
    // Inputs and outputs are separate vectors, so no call writes over the inputs and they never
    // need putting back between rounds.
    std::vector<float> inLeft, inRight, outLeft, outRight;
    Buffers() : inLeft(blockFrames), inRight(blockFrames), outLeft(blockFrames), outRight(blockFrames)
    {
        for (std::size_t i = 0; i < blockFrames; ++i) {
            // Values are (i·7919 + seed) mod 1000, scaled into [0, 0.25). For example, i = 1 on
            // the left gives 7920 mod 1000 = 920, which becomes 0.23.
            inLeft[i] = 0.25f * static_cast<float>((i * 7919 + 1) % 1000) / 1000.0f;
            inRight[i] = 0.25f * static_cast<float>((i * 7919 + 2) % 1000) / 1000.0f;
        }
    }
};

// All three plug-ins and the effect share this one set of buffers. Globals in one file are
// initialised in the order they are defined, so the plug-ins defined below see vectors that are
// already built when they take `data()`. Moving this below them would leave their pointers
// dangling.
Buffers buffers;

void* Open(const char* path)
{
    // RTLD_NOW makes an unresolved symbol fail here rather than during a timed call. RTLD_LOCAL
    // keeps each format's module from binding to symbols the others export.
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    // A module that cannot load only turns its own Load into false, and then only that format's
    // benchmark is skipped.
    if (module == nullptr) std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    return module;
}

// One block per iteration, so the items-per-second rate is in frames.
void CountFrames(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * blockFrames); }

// The LV2 plug-in: instantiated, every port connected (the controls at their
// defaults), activated.
struct Lv2Plugin {
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle instance = nullptr;
    // A copy of the defaults that each control port points into. The plug-in reads through these
    // pointers on every run, so the copy must live as long as the instance, which it does as a
    // member of a global.
    PortValues controls = defaultPortValues;

    bool Load()
    {
        void* module = Open(CORVANE_LV2_FILE);
        if (module == nullptr) return false;
        auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(module, "lv2_descriptor"));
        // Only the first descriptor of the library is used. A null entry point or a null
        // descriptor both count as a failed load.
        descriptor = entry != nullptr ? entry(0) : nullptr;
        if (descriptor == nullptr) return false;
        // A feature list holding only its null terminator: the host offers no features.
        const LV2_Feature* const features[] = {nullptr};
        instance = descriptor->instantiate(descriptor, rate, CORVANE_LV2_BUNDLE, features);
        if (instance == nullptr) return false;
        descriptor->connect_port(instance, portInLeft, buffers.inLeft.data());
        descriptor->connect_port(instance, portInRight, buffers.inRight.data());
        descriptor->connect_port(instance, portOutLeft, buffers.outLeft.data());
        descriptor->connect_port(instance, portOutRight, buffers.outRight.data());
        // Parameter i goes to port portFirstControl + i, matching how PlanarBench lays out the
        // same ports.
        for (std::uint32_t i = 0; i < paramCount; ++i)
            descriptor->connect_port(instance, portFirstControl + i, &controls[i]);
        // Every port is connected before activation, and activation comes before any run.
        descriptor->activate(instance);
        return true;
    }
};

// A host's event lists for CLAP: none in, whatever the plug-in reports dropped.
std::uint32_t NoEvents(const clap_input_events_t*) { return 0; }
const clap_event_header_t* NoEvent(const clap_input_events_t*, std::uint32_t) { return nullptr; }
// Reports every outgoing event as accepted, and then discards it.
bool DropEvent(const clap_output_events_t*, const clap_event_header_t*) { return true; }
const void* NoExtension(const clap_host_t*, const char*) { return nullptr; }
void Ignore(const clap_host_t*) {}
// With no host extensions offered, the three request callbacks do nothing.
const clap_host_t clapHost = {CLAP_VERSION, nullptr, "PluginCallBench", "", "", "1", NoExtension, Ignore,
                              Ignore,       Ignore};

// The CLAP plug-in: clap_entry, its factory, one instance initialised, activated
// and processing.
struct ClapPlugin {
    const clap_plugin_t* plugin = nullptr;
    float* inputs[2] = {buffers.inLeft.data(), buffers.inRight.data()};
    float* outputs[2] = {buffers.outLeft.data(), buffers.outRight.data()};
    clap_audio_buffer_t input = {inputs, nullptr, 2, 0, 0};
    clap_audio_buffer_t output = {outputs, nullptr, 2, 0, 0};
    clap_input_events_t inEvents = {nullptr, NoEvents, NoEvent};
    clap_output_events_t outEvents = {nullptr, DropEvent};
    // The steady time of -1 marks it as unknown, and there is no transport. One input bus and one
    // output bus of two channels each, both with a constant mask of 0.
    clap_process_t process = {-1, blockFrames, nullptr, &input, &output, 1, 1, &inEvents, &outEvents};

    bool Load()
    {
        void* module = Open(CORVANE_CLAP_FILE);
        if (module == nullptr) return false;
        auto entry = static_cast<const clap_plugin_entry_t*>(dlsym(module, "clap_entry"));
        if (entry == nullptr || !entry->init(CORVANE_CLAP_FILE)) return false;
        auto factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
        // The module must offer exactly one plug-in, and that plug-in's id is used to create it.
        if (factory == nullptr || factory->get_plugin_count(factory) != 1) return false;
        const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
        plugin = factory->create_plugin(factory, &clapHost, descriptor->id);
        // Each step short-circuits, so a failed init stops activate and start_processing. Nothing
        // that already succeeded is undone.
        return plugin != nullptr && plugin->init(plugin) && plugin->activate(plugin, rate, 1, blockFrames) &&
               plugin->start_processing(plugin);
    }
};

// A host's parameter changes for VST3, as COM objects of its layout: none in, and
// an outgoing list that hands every change to one scratch queue, which drops it.
v3_result V3_API NoInterface(void*, const v3_tuid, void** object)
{
    *object = nullptr;
    return V3_NO_INTERFACE;
}
// Serves as both add_ref and release. It always reports 1 and never frees anything, because the
// objects are statics.
uint32_t V3_API OneReference(void*) { return 1; }
v3_param_id V3_API QueueId(void*) { return 0; }
int32_t V3_API QueuePoints(void*) { return 0; }
v3_result V3_API QueuePoint(void*, int32_t, int32_t*, double*) { return V3_INVALID_ARG; }
// Accepts every point and reports index 0, dropping the value.
v3_result V3_API AddPoint(void*, int32_t, double, int32_t* index)
{
    *index = 0;
    return V3_OK;
}
const v3_param_value_queue_cpp queueFunctions = {{NoInterface, OneReference, OneReference},
                                                 {QueueId, QueuePoints, QueuePoint, AddPoint}};
// Laid out as a COM object whose first and only member is its function table. That layout is what
// makes the reinterpret_cast in AddChange valid.
struct ScratchQueue {
    const v3_param_value_queue_cpp* functions = &queueFunctions;
} scratchQueue;

int32_t V3_API NoChanges(void*) { return 0; }
v3_param_value_queue** V3_API NoChange(void*, int32_t) { return nullptr; }
// Whatever parameter id the processor reports, it gets the same scratch queue.
v3_param_value_queue** V3_API AddChange(void*, v3_param_id*, int32_t* index)
{
    *index = 0;
    return reinterpret_cast<v3_param_value_queue**>(&scratchQueue);
}
const v3_param_changes_cpp changesFunctions = {{NoInterface, OneReference, OneReference},
                                               {NoChanges, NoChange, AddChange}};
// Incoming and outgoing changes share one table: nothing comes in, and everything that goes out is
// dropped.
struct ParamChanges {
    const v3_param_changes_cpp* functions = &changesFunctions;
};

using ModuleEntryFunction = bool (*)(void*);
using FactoryFunction = v3_plugin_factory**(V3_API*)();

// The VST3 plug-in: ModuleEntry, GetPluginFactory, the one class's component
// initialised, its processor set up for blocks of 1,024 frames, active and processing.
struct Vst3Plugin {
    v3_audio_processor** processor = nullptr;
    ParamChanges changesIn, changesOut;
    float* inputs[2] = {buffers.inLeft.data(), buffers.inRight.data()};
    float* outputs[2] = {buffers.outLeft.data(), buffers.outRight.data()};
    v3_audio_bus_buffers inBus{}, outBus{};
    // Value-initialised, so every field not set in Load, such as the context and the event lists,
    // stays null or zero.
    v3_process_data data{};

    bool Load()
    {
        void* module = Open(CORVANE_VST3_MODULE);
        if (module == nullptr) return false;
        auto entry = reinterpret_cast<ModuleEntryFunction>(dlsym(module, "ModuleEntry"));
        auto getFactory = reinterpret_cast<FactoryFunction>(dlsym(module, "GetPluginFactory"));
        // ModuleEntry receives the dlopen handle, and it must succeed before the factory is used.
        if (entry == nullptr || getFactory == nullptr || !entry(module)) return false;
        v3_plugin_factory** factory = getFactory();
        v3_class_info info{};
        if (factory == nullptr || v3_cpp_obj(factory)->get_class_info(factory, 0, &info) != V3_OK) return false;
        void* made = nullptr;
        if (v3_cpp_obj(factory)->create_instance(factory, info.class_id, v3_component_iid, &made) != V3_OK)
            return false;
        auto component = static_cast<v3_component**>(made);
        // The component is initialised without a host context. The audio processor is then queried
        // from that same object.
        if (v3_cpp_obj_initialize(component, nullptr) != V3_OK ||
            v3_cpp_obj_query_interface(component, v3_audio_processor_iid, &processor) != V3_OK)
            return false;
        v3_process_setup setup = {V3_REALTIME, V3_SAMPLE_32, blockFrames, rate};
        // Setup comes before activation, and activation comes before processing. A failure at any
        // step leaves the earlier steps in place.
        if (v3_cpp_obj(processor)->setup_processing(processor, &setup) != V3_OK ||
            v3_cpp_obj(component)->set_active(component, true) != V3_OK ||
            v3_cpp_obj(processor)->set_processing(processor, true) != V3_OK)
            return false;
        inBus.num_channels = outBus.num_channels = 2;
        inBus.channel_buffers_32 = inputs;
        outBus.channel_buffers_32 = outputs;
        data.process_mode = V3_REALTIME;
        data.symbolic_sample_size = V3_SAMPLE_32;
        data.nframes = blockFrames;
        data.num_input_buses = data.num_output_buses = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.input_params = reinterpret_cast<v3_param_changes**>(&changesIn);
        data.output_params = reinterpret_cast<v3_param_changes**>(&changesOut);
        return true;
    }
};

// These are loaded once in main. Until then, static zero-initialisation keeps the three flags
// false.
Lv2Plugin lv2;
ClapPlugin clap;
Vst3Plugin vst3;
bool lv2Loaded, clapLoaded, vst3Loaded;

void BM_EffectRender(benchmark::State& state)
{
    PlanarCrossFeed effect(static_cast<std::uint32_t>(rate));
    for (auto _ : state) {
        // The same buffers with no host-facing layer: the audio work alone, as a baseline for the
        // three plug-in calls.
        effect.Render(buffers.inLeft.data(), buffers.inRight.data(), buffers.outLeft.data(), buffers.outRight.data(),
                      blockFrames);
        benchmark::ClobberMemory();
    }
    CountFrames(state);
}

void BM_Lv2Run(benchmark::State& state)
{
    // Skips only this benchmark; the others still run.
    if (!lv2Loaded) return state.SkipWithError("the LV2 plug-in did not load");
    for (auto _ : state) {
        // Each run reads the control values through the pointers connected in Load.
        lv2.descriptor->run(lv2.instance, blockFrames);
        benchmark::ClobberMemory();
    }
    CountFrames(state);
}

void BM_ClapProcess(benchmark::State& state)
{
    if (!clapLoaded) return state.SkipWithError("the CLAP plug-in did not load");
    for (auto _ : state) {
        // A status other than CONTINUE ends this benchmark with an error instead of timing a
        // failed call.
        if (clap.plugin->process(clap.plugin, &clap.process) != CLAP_PROCESS_CONTINUE)
            return state.SkipWithError("process failed");
        benchmark::ClobberMemory();
    }
    CountFrames(state);
}

void BM_Vst3Process(benchmark::State& state)
{
    if (!vst3Loaded) return state.SkipWithError("the VST3 plug-in did not load");
    for (auto _ : state) {
        if (v3_cpp_obj(vst3.processor)->process(vst3.processor, &vst3.data) != V3_OK)
            return state.SkipWithError("process failed");
        benchmark::ClobberMemory();
    }
    CountFrames(state);
}

}  // namespace

BENCHMARK(BM_EffectRender);
BENCHMARK(BM_Lv2Run);
BENCHMARK(BM_ClapProcess);
BENCHMARK(BM_Vst3Process);

int main(int argc, char** argv)
{
    // Loading happens before the benchmarks are set up. The plug-ins stay active and processing
    // until the process exits.
    lv2Loaded = lv2.Load();
    clapLoaded = clap.Load();
    vst3Loaded = vst3.Load();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
