// The VST3 module as a host loads it, through DPF's own declarations of the VST3
// interfaces (travesty): the module's entry, GetPluginFactory, one class, a component
// with its audio processor and edit controller, one process call on planar buffers
// at values set through the controller, compared with the effect's own render. The
// Windows flavour runs it under Wine on the Windows module.
#include "effect/ParamTable.h"
#include "effect/PlanarCrossFeed.h"
#include "platform/library.h"

#include "support/PluginControlCases.h"
#include "support/WineLibrary.h"

#include <travesty/audio_processor.h>
#include <travesty/component.h>
#include <travesty/edit_controller.h>
#include <travesty/factory.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace corvane;

namespace {

#if defined(_WIN32)
using ModuleEntryFunction = bool(V3_API*)();
using ModuleExitFunction = bool(V3_API*)();
const char* const entryName = "InitDll";
const char* const exitName = "ExitDll";
#else
using ModuleEntryFunction = bool (*)(void*);
using ModuleExitFunction = bool (*)();
const char* const entryName = "ModuleEntry";
const char* const exitName = "ModuleExit";
#endif
// The module's entry as DPF declares it: it hands the factory out as a plain pointer.
using FactoryFunction = const void* (*)();

std::string ModulePath()
{
#if defined(_WIN32)
    return WinePathOf(CORVANE_VST3_MODULE);
#else
    return CORVANE_VST3_MODULE;
#endif
}

// A host's parameter changes for one process call: one point per parameter, at the
// block's first frame, as COM objects of the VST3 layout (a pointer to the table of
// functions first). Outgoing changes are taken and dropped.
struct ValueQueue {
    const v3_param_value_queue_cpp* functions;
    v3_param_id id;
    double value;
};

struct ParamChanges {
    const v3_param_changes_cpp* functions;
    std::vector<ValueQueue> queues;
};

v3_result V3_API NoInterface(void*, const v3_tuid, void** object)
{
    *object = nullptr;
    return V3_NO_INTERFACE;
}
uint32_t V3_API OneReference(void*) { return 1; }

ValueQueue& QueueOf(void* self) { return *static_cast<ValueQueue*>(self); }
v3_param_id V3_API QueueId(void* self) { return QueueOf(self).id; }
int32_t V3_API QueuePoints(void*) { return 1; }
v3_result V3_API QueuePoint(void* self, int32_t index, int32_t* offset, double* value)
{
    if (index != 0) return V3_INVALID_ARG;
    *offset = 0;
    *value = QueueOf(self).value;
    return V3_OK;
}
v3_result V3_API AddNoPoint(void*, int32_t, double, int32_t* index)
{
    *index = 0;
    return V3_OK;
}
const v3_param_value_queue_cpp queueFunctions = {{NoInterface, OneReference, OneReference},
                                                 {QueueId, QueuePoints, QueuePoint, AddNoPoint}};

ParamChanges& ChangesOf(void* self) { return *static_cast<ParamChanges*>(self); }
int32_t V3_API ChangeCount(void* self) { return static_cast<int32_t>(ChangesOf(self).queues.size()); }
v3_param_value_queue** V3_API ChangeData(void* self, int32_t index)
{
    return reinterpret_cast<v3_param_value_queue**>(&ChangesOf(self).queues.at(index));
}
// The outgoing list hands every change to one scratch queue, which drops it.
v3_param_value_queue** V3_API AddChange(void* self, v3_param_id*, int32_t* index)
{
    ParamChanges& changes = ChangesOf(self);
    if (changes.queues.empty()) changes.queues.push_back({&queueFunctions, 0, 0.0});
    *index = 0;
    return reinterpret_cast<v3_param_value_queue**>(&changes.queues.front());
}
const v3_param_changes_cpp changesFunctions = {{NoInterface, OneReference, OneReference},
                                               {ChangeCount, ChangeData, AddChange}};

constexpr double rate = 48000.0;
constexpr std::int32_t frames = 1000;

class Vst3LoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        library = OpenLibrary(ModulePath(), error);
        ASSERT_NE(library, nullptr) << error;
        auto entry = reinterpret_cast<ModuleEntryFunction>(FindLibraryEntry(library, entryName));
        ASSERT_NE(entry, nullptr) << entryName;
#if defined(_WIN32)
        ASSERT_TRUE(entry());
#else
        ASSERT_TRUE(entry(library));
#endif
        entered = true;
        auto getFactory = reinterpret_cast<FactoryFunction>(FindLibraryEntry(library, "GetPluginFactory"));
        ASSERT_NE(getFactory, nullptr);
        factory = static_cast<v3_plugin_factory**>(const_cast<void*>(getFactory()));
        ASSERT_NE(factory, nullptr);
    }

    void TearDown() override
    {
        if (processor != nullptr) v3_cpp_obj_unref(processor);
        if (controller != nullptr) v3_cpp_obj_unref(controller);
        if (component != nullptr) {
            v3_cpp_obj(component)->set_active(component, false);
            v3_cpp_obj_terminate(component);
            v3_cpp_obj_unref(component);
        }
        if (factory != nullptr) v3_cpp_obj_unref(factory);
        if (entered) reinterpret_cast<ModuleExitFunction>(FindLibraryEntry(library, exitName))();
        if (library != nullptr) CloseLibrary(library);
    }

    // The one class's component, initialised, with its processor and controller.
    void Create()
    {
        ASSERT_EQ(v3_cpp_obj(factory)->num_classes(factory), 1);
        v3_class_info info{};
        ASSERT_EQ(v3_cpp_obj(factory)->get_class_info(factory, 0, &info), V3_OK);
        EXPECT_STREQ(info.name, "Corvane");
        EXPECT_STREQ(info.category, "Audio Module Class");
        void* made = nullptr;
        ASSERT_EQ(v3_cpp_obj(factory)->create_instance(factory, info.class_id, v3_component_iid, &made), V3_OK);
        component = static_cast<v3_component**>(made);
        ASSERT_EQ(v3_cpp_obj_initialize(component, nullptr), V3_OK);
        ASSERT_EQ(v3_cpp_obj_query_interface(component, v3_audio_processor_iid, &processor), V3_OK);
        ASSERT_EQ(v3_cpp_obj_query_interface(component, v3_edit_controller_iid, &controller), V3_OK);
    }

    // Sets the processor up for blocks of up to `maxBlock` frames at 48 kHz, activates the
    // component and starts processing.
    void Start(std::int32_t maxBlock)
    {
        v3_process_setup setup = {V3_REALTIME, V3_SAMPLE_32, maxBlock, rate};
        ASSERT_EQ(v3_cpp_obj(processor)->setup_processing(processor, &setup), V3_OK);
        ASSERT_EQ(v3_cpp_obj(component)->set_active(component, true), V3_OK);
        ASSERT_EQ(v3_cpp_obj(processor)->set_processing(processor, true), V3_OK);
    }

    // One process call of `count` frames from `in` into `out` (planar buffers at least that
    // long), with the block's parameter changes; `outputs` replaces the output channels.
    v3_result ProcessBlock(PlanarAudio& in, PlanarAudio& out, std::int32_t count, ParamChanges& changes,
                           float** outputs = nullptr)
    {
        float* inputs[2] = {in.left.data(), in.right.data()};
        float* outChannels[2] = {out.left.data(), out.right.data()};
        v3_audio_bus_buffers inBus{}, outBus{};
        inBus.num_channels = outBus.num_channels = 2;
        inBus.channel_buffers_32 = inputs;
        outBus.channel_buffers_32 = outputs != nullptr ? outputs : outChannels;
        ParamChanges outgoing{&changesFunctions, {}};
        v3_process_data data{};
        data.process_mode = V3_REALTIME;
        data.symbolic_sample_size = V3_SAMPLE_32;
        data.nframes = count;
        data.num_input_buses = data.num_output_buses = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.input_params = reinterpret_cast<v3_param_changes**>(&changes);
        data.output_params = reinterpret_cast<v3_param_changes**>(&outgoing);
        return v3_cpp_obj(processor)->process(processor, &data);
    }

    void* library = nullptr;
    bool entered = false;
    v3_plugin_factory** factory = nullptr;
    v3_component** component = nullptr;
    v3_audio_processor** processor = nullptr;
    v3_edit_controller** controller = nullptr;
};

}  // namespace

TEST_F(Vst3LoaderTest, RendersTheEffectsBitsAtTheValuesTheControllerSets)
{
    ASSERT_NO_FATAL_FAILURE(Create());
    ASSERT_EQ(v3_cpp_obj(controller)->get_parameter_count(controller), static_cast<std::int32_t>(paramCount));
    v3_param_info bypass{};
    ASSERT_EQ(v3_cpp_obj(controller)->get_parameter_info(controller, paramBypass, &bypass), V3_OK);
    EXPECT_NE(bypass.flags & V3_PARAM_IS_BYPASS, 0);

    // Normalised values that are exact quarters of each range: GainL 5, GainR 15,
    // PanR 12.5, PanL 25 in display units. The controller keeps them and the
    // processor takes them from the block's parameter changes, as hosts send both.
    const struct {
        std::uint32_t param;
        double normalised;
        float display;
    } settings[] = {
        {paramGainL, 0.25, 5.0f},
        {paramGainR, 0.75, 15.0f},
        {paramPanR, 0.25, 12.5f},
        {paramPanL, 0.5, 25.0f},
    };
    PlanarCrossFeed effect(static_cast<std::uint32_t>(rate));
    ParamChanges changes{&changesFunctions, {}};
    for (const auto& s : settings) {
        ASSERT_EQ(v3_cpp_obj(controller)->set_parameter_normalised(controller, s.param, s.normalised), V3_OK);
        changes.queues.push_back({&queueFunctions, s.param, s.normalised});
        effect.SetDisplayValue(s.param, s.display);
    }

    ASSERT_NO_FATAL_FAILURE(Start(frames));
    const PlanarAudio in = PlanarTestAudio(frames, 13);
    PlanarAudio source = in, out = {std::vector<float>(frames), std::vector<float>(frames)};
    ASSERT_EQ(ProcessBlock(source, out, frames, changes), V3_OK);
    v3_cpp_obj(processor)->set_processing(processor, false);

    PlanarAudio want = {std::vector<float>(frames), std::vector<float>(frames)};
    effect.Render(in.left.data(), in.right.data(), want.left.data(), want.right.data(), frames);
    EXPECT_TRUE(SameBits(out, want));

    EXPECT_FALSE(SameBits(out, in));
}

TEST_F(Vst3LoaderTest, ABlockLongerThanTheSetupAnnouncedOrWithAChannelMissingIsRefused)
{
    // DPF clears a scratch channel of the announced block size for the whole block, and
    // hands the bus's channels to the effect as they are: such blocks are refused and
    // write nothing.
    ASSERT_NO_FATAL_FAILURE(Create());
    // The processor the host asks for again, from the component or from itself, is the
    // one it holds: no query leads past the checks.
    for (auto* from : {reinterpret_cast<v3_funknown**>(component), reinterpret_cast<v3_funknown**>(processor)}) {
        v3_audio_processor** again = nullptr;
        ASSERT_EQ(v3_cpp_obj_query_interface(from, v3_audio_processor_iid, &again), V3_OK);
        EXPECT_EQ(again, processor);
        v3_cpp_obj_unref(again);
    }
    const std::int32_t announced = 256;
    PlanarAudio in = PlanarTestAudio(frames, 19);
    const PlanarAudio untouched = {std::vector<float>(frames, 7.0f), std::vector<float>(frames, 7.0f)};
    PlanarAudio out = untouched;
    ParamChanges none{&changesFunctions, {}};
    float* missing[2] = {out.left.data(), nullptr};
    EXPECT_NE(ProcessBlock(in, out, announced, none), V3_OK) << "before any setup";
    ASSERT_NO_FATAL_FAILURE(Start(announced));
    const struct {
        std::int32_t count;
        float** outputs;
        const char* what;
    } refused[] = {
        {announced + 1, nullptr, "one frame past the setup"},
        {frames, nullptr, "1000 frames"},
        {announced, missing, "an output channel missing"},
    };
    for (const auto& r : refused) EXPECT_NE(ProcessBlock(in, out, r.count, none, r.outputs), V3_OK) << r.what;
    EXPECT_TRUE(SameBits(out, untouched));

    // A block of the announced size renders the effect.
    ASSERT_EQ(ProcessBlock(in, out, announced, none), V3_OK);
    PlanarCrossFeed effect(static_cast<std::uint32_t>(rate));
    PlanarAudio want = {std::vector<float>(announced), std::vector<float>(announced)};
    effect.Render(in.left.data(), in.right.data(), want.left.data(), want.right.data(), announced);
    out.left.resize(announced);
    out.right.resize(announced);
    EXPECT_TRUE(SameBits(out, want));
}
