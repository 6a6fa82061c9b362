// The CLAP module as a host loads it: clap_entry, its factory, one plug-in with the
// table's parameters (the switch flagged as the host's bypass), activation and
// process calls on planar buffers. Held values render the effect's own bits, values
// outside their ranges act as the nearest end, a change glides, the state carries
// the values to another instance, and process neither allocates nor locks. The
// Windows flavour runs it under Wine on the Windows module.
#include "RealTimeCalls.h"

#include "effect/ParamDescriptor.h"
#include "effect/PlanarCrossFeed.h"
#include "platform/library.h"

#include "support/PluginControlCases.h"
#include "support/WineLibrary.h"

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace corvane;

namespace {

constexpr double rate = 48000.0;
constexpr std::uint32_t maxFrames = 4096;

// Parameter values as the plug-in takes them: the table's display values, the
// switch 1 to bypass.
using ParamValues = std::array<float, paramCount>;

ParamValues TableDefaults()
{
    ParamValues values{};
    for (std::uint32_t i = 0; i < paramCount; ++i) values[i] = ParamTableRow(i).info.mpdNeutralValue;
    return values;
}

// A change of parameter `param` to `value`, at `time` in a block.
clap_event_param_value_t ValueEvent(std::uint32_t param, double value, std::uint32_t time = 0)
{
    clap_event_param_value_t event{};
    event.header = {sizeof(event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = param;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    return event;
}

std::vector<clap_event_param_value_t> EventsFor(const ParamValues& values)
{
    std::vector<clap_event_param_value_t> events;
    for (std::uint32_t i = 0; i < paramCount; ++i) events.push_back(ValueEvent(i, values[i]));
    return events;
}

// The effect itself holding `values` from the first frame, over the same frames.
PlanarAudio EffectRender(const ParamValues& values, const PlanarAudio& in)
{
    PlanarCrossFeed effect(static_cast<std::uint32_t>(rate));
    for (std::uint32_t i = 0; i < paramCount; ++i) effect.SetDisplayValue(i, values[i]);
    PlanarAudio out = {std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
    effect.Render(in.left.data(), in.right.data(), out.left.data(), out.right.data(),
                  static_cast<std::uint32_t>(in.left.size()));
    return out;
}

// A host's event lists: the input list hands out the events given, the output list
// takes whatever the plug-in reports.
struct EventList {
    std::vector<clap_event_param_value_t> events;
    clap_input_events_t input = {this, Size, Get};
    clap_output_events_t output = {this, TryPush};

    static uint32_t Size(const clap_input_events_t* list)
    {
        return static_cast<uint32_t>(static_cast<EventList*>(list->ctx)->events.size());
    }
    static const clap_event_header_t* Get(const clap_input_events_t* list, uint32_t index)
    {
        return &static_cast<EventList*>(list->ctx)->events.at(index).header;
    }
    static bool TryPush(const clap_output_events_t*, const clap_event_header_t*) { return true; }
};

// A byte stream in memory for the state extension.
struct Bytes {
    std::vector<char> data;
    std::size_t readAt = 0;
    clap_ostream_t out = {this, Write};
    clap_istream_t in = {this, Read};

    static int64_t Write(const clap_ostream_t* stream, const void* buffer, uint64_t size)
    {
        auto& bytes = static_cast<Bytes*>(stream->ctx)->data;
        bytes.insert(bytes.end(), static_cast<const char*>(buffer), static_cast<const char*>(buffer) + size);
        return static_cast<int64_t>(size);
    }
    static int64_t Read(const clap_istream_t* stream, void* buffer, uint64_t size)
    {
        Bytes& self = *static_cast<Bytes*>(stream->ctx);
        const std::size_t count = std::min<std::size_t>(size, self.data.size() - self.readAt);
        std::memcpy(buffer, self.data.data() + self.readAt, count);
        self.readAt += count;
        return static_cast<int64_t>(count);
    }
};

const void* NoExtension(const clap_host_t*, const char*) { return nullptr; }
void Ignore(const clap_host_t*) {}

const clap_host_t host = {CLAP_VERSION, nullptr, "ClapLoaderTest", "", "", "1", NoExtension, Ignore, Ignore, Ignore};

// The module's path as this test program opens it (under Wine, on drive Z:).
std::string ClapPath()
{
#if defined(_WIN32)
    return WinePathOf(CORVANE_CLAP_FILE);
#else
    return CORVANE_CLAP_FILE;
#endif
}

class ClapLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        library = OpenLibrary(ClapPath(), error);
        ASSERT_NE(library, nullptr) << error;
        entry = static_cast<const clap_plugin_entry_t*>(FindLibraryEntry(library, "clap_entry"));
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(clap_version_is_compatible(entry->clap_version));
        ASSERT_TRUE(entry->init(ClapPath().c_str()));
        factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
        ASSERT_NE(factory, nullptr);
        ASSERT_EQ(factory->get_plugin_count(factory), 1u);
        plugin = Create();
        ASSERT_NE(plugin, nullptr);
        params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
        state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
        ASSERT_NE(params, nullptr);
        ASSERT_NE(state, nullptr);
    }

    void TearDown() override
    {
        for (const clap_plugin_t* made : created) made->destroy(made);
        if (entry != nullptr) entry->deinit();
        if (library != nullptr) CloseLibrary(library);
    }

    // A new instance, initialised, activated at 48 kHz and processing.
    const clap_plugin_t* Create()
    {
        const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
        const clap_plugin_t* made = factory->create_plugin(factory, &host, descriptor->id);
        if (made == nullptr) return nullptr;
        created.push_back(made);
        if (!made->init(made) || !made->activate(made, rate, 1, maxFrames) || !made->start_processing(made))
            return nullptr;
        return made;
    }

    // One process call of `instance` over `audio` in place (as hosts may alias the
    // buffers) or into buffers apart, with `events` in the block.
    static PlanarAudio Process(const clap_plugin_t* instance, const PlanarAudio& audio,
                               const std::vector<clap_event_param_value_t>& events = {}, bool inPlace = false)
    {
        PlanarAudio in = audio;
        PlanarAudio out = inPlace ? PlanarAudio{}
                                  : PlanarAudio{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
        PlanarAudio& target = inPlace ? in : out;
        float* inputs[2] = {in.left.data(), in.right.data()};
        float* outputs[2] = {target.left.data(), target.right.data()};
        const clap_audio_buffer_t input = {inputs, nullptr, 2, 0, 0};
        clap_audio_buffer_t output = {outputs, nullptr, 2, 0, 0};
        EventList list{events};
        const clap_process_t process = {
            -1, static_cast<uint32_t>(in.left.size()), nullptr, &input, &output, 1, 1, &list.input, &list.output};
        EXPECT_EQ(instance->process(instance, &process), CLAP_PROCESS_CONTINUE);
        return target;
    }

    double ValueOf(const clap_plugin_t* instance, std::uint32_t param)
    {
        double value = std::numeric_limits<double>::quiet_NaN();
        EXPECT_TRUE(params->get_value(instance, param, &value));
        return value;
    }

    void* library = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    std::vector<const clap_plugin_t*> created;
};

}  // namespace

TEST_F(ClapLoaderTest, OffersOneStereoEffectUnderTheProductsIdentifier)
{
    const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
    EXPECT_STREQ(descriptor->id, "example.halvex-audio.www.corvane");
    EXPECT_STREQ(descriptor->name, "Corvane");
    EXPECT_STREQ(descriptor->features[0], CLAP_PLUGIN_FEATURE_AUDIO_EFFECT);
    const auto* ports =
        static_cast<const clap_plugin_audio_ports_t*>(plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS));
    ASSERT_NE(ports, nullptr);
    for (bool isInput : {true, false}) {
        ASSERT_EQ(ports->count(plugin, isInput), 1u) << isInput;
        clap_audio_port_info_t info{};
        ASSERT_TRUE(ports->get(plugin, 0, isInput, &info));
        EXPECT_EQ(info.channel_count, 2u) << isInput;
    }
}

TEST_F(ClapLoaderTest, DescribesTheTablesParametersWithTheSwitchAsTheHostsBypass)
{
    ASSERT_EQ(params->count(plugin), paramCount);
    for (std::uint32_t i = 0; i < paramCount; ++i) {
        const ParamDescriptor& row = ParamTableRow(i);
        clap_param_info_t info{};
        ASSERT_TRUE(params->get_info(plugin, i, &info)) << i;
        EXPECT_EQ(info.id, i);
        EXPECT_EQ(info.min_value, row.info.mpdMinValue) << i;
        EXPECT_EQ(info.max_value, row.info.mpdMaxValue) << i;
        EXPECT_EQ(info.default_value, row.info.mpdNeutralValue) << i;
        EXPECT_EQ(ValueOf(plugin, i), row.info.mpdNeutralValue) << i;
        EXPECT_NE(info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u) << i;
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, row.info.mpType == MPT_BOOL) << i;
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, i == paramBypass) << i;
        if (i != paramBypass) {
            EXPECT_EQ(info.name, AsciiLabel(row));
        }
    }
}

TEST_F(ClapLoaderTest, HeldValuesRenderTheEffectsOwnBits)
{
    // Each case: a fresh instance given the values in its first block (so it holds
    // them from the first frame), three blocks of 700 frames, against the effect
    // holding the same values over the 2,100 frames.
    ParamValues swap = TableDefaults(), away = TableDefaults(), bypassed = TableDefaults();
    swap[paramPanL] = 50.0f;
    swap[paramPanR] = 0.0f;
    away[paramGainL] = 3.7f;
    away[paramGainR] = 15.2f;
    away[paramPanL] = 22.5f;
    away[paramPanR] = 31.0f;
    bypassed[paramBypass] = 1.0f;
    const struct {
        ParamValues values;
        bool inPlace;
        const char* what;
    } cases[] = {
        {TableDefaults(), false, "defaults"}, {TableDefaults(), true, "defaults, in place"},
        {swap, false, "channels swapped"},    {away, true, "gains and pans away from their defaults, in place"},
        {bypassed, false, "bypassed"},
    };
    const std::size_t block = 700;
    const PlanarAudio in = PlanarTestAudio(3 * block, 41);
    for (const auto& c : cases) {
        const clap_plugin_t* fresh = Create();
        ASSERT_NE(fresh, nullptr);
        PlanarAudio got;
        for (std::size_t from = 0; from < in.left.size(); from += block) {
            const PlanarAudio part = {{in.left.begin() + from, in.left.begin() + from + block},
                                      {in.right.begin() + from, in.right.begin() + from + block}};
            const PlanarAudio out = Process(
                fresh, part, from == 0 ? EventsFor(c.values) : std::vector<clap_event_param_value_t>{}, c.inPlace);
            got.left.insert(got.left.end(), out.left.begin(), out.left.end());
            got.right.insert(got.right.end(), out.right.begin(), out.right.end());
        }
        EXPECT_TRUE(SameBits(got, EffectRender(c.values, in))) << c.what;
        if (c.values[paramBypass] >= 0.5f) {
            EXPECT_TRUE(SameBits(got, in)) << c.what;
        }
    }
}

TEST_F(ClapLoaderTest, ValuesOutsideTheirRangesActAsTheNearestEndAndNanIsIgnored)
{
    const PlanarAudio in = PlanarTestAudio(600, 17);
    for (const ControlExtreme& c : ControlExtremes()) {
        const clap_plugin_t* at = Create();
        const clap_plugin_t* end = Create();
        ASSERT_TRUE(at != nullptr && end != nullptr);
        const PlanarAudio got = Process(at, in, {ValueEvent(c.param, c.value)});
        EXPECT_EQ(ValueOf(at, c.param), c.nearestEnd) << c.what;
        EXPECT_TRUE(AllFinite(got)) << c.what;
        EXPECT_TRUE(SameBits(got, Process(end, in, {ValueEvent(c.param, c.nearestEnd)}))) << c.what;
    }
    Process(plugin, in, {ValueEvent(paramPanL, 30.0)});
    Process(plugin, in, {ValueEvent(paramPanL, std::nan(""))});
    EXPECT_EQ(ValueOf(plugin, paramPanL), 30.0);
}

TEST_F(ClapLoaderTest, AChangeGlidesForTenMillisecondsThenHoldsTheNewValue)
{
    // PanL 10 to 50 between two blocks: the second block starts on the old mix and
    // holds the new one from 480 frames (10 ms at 48 kHz) on.
    const std::size_t frames = 1000, glideFrames = 480;
    const PlanarAudio in = PlanarTestAudio(frames, 29);
    ParamValues after = TableDefaults();
    after[paramPanL] = 50.0f;
    const PlanarAudio heldBefore = EffectRender(TableDefaults(), in), heldAfter = EffectRender(after, in);
    Process(plugin, in);
    const PlanarAudio got = Process(plugin, in, {ValueEvent(paramPanL, 50.0)});
    EXPECT_EQ(got.right[0], heldBefore.right[0]);
    EXPECT_FALSE(SameBits(FramesFrom(got, 0), FramesFrom(heldAfter, 0)));
    EXPECT_TRUE(SameBits(FramesFrom(got, glideFrames), FramesFrom(heldAfter, glideFrames)));
}

// Changes inside a block land on the frame they are due at: the block renders as the
// effect does when each change is made between the frames before and after it, its
// glide starting there. An event due at or past the block's end lands on its last piece.
TEST_F(ClapLoaderTest, ChangesInsideABlockLandOnTheFrameTheyAreDueAt)
{
    const std::uint32_t frames = 1024;
    const PlanarAudio in = PlanarTestAudio(frames, 43);
    PlanarCrossFeed effect(static_cast<std::uint32_t>(rate));
    const ParamValues defaults = TableDefaults();
    for (std::uint32_t i = 0; i < paramCount; ++i) effect.SetDisplayValue(i, defaults[i]);
    PlanarAudio expected = {std::vector<float>(frames), std::vector<float>(frames)};
    const struct {
        std::uint32_t from, to;
        std::uint32_t param;  // set before the span, paramCount for none
        float value;
    } spans[] = {{0, 300, paramCount, 0.0f}, {300, 700, paramPanL, 50.0f}, {700, frames, paramGainL, 5.0f}};
    for (const auto& span : spans) {
        if (span.param < paramCount) effect.GlideDisplayValue(span.param, span.value);
        if (span.to == frames) effect.GlideDisplayValue(paramPanR, 30.0f);  // due past the end: lands at 700
        effect.Render(in.left.data() + span.from, in.right.data() + span.from, expected.left.data() + span.from,
                      expected.right.data() + span.from, span.to - span.from);
    }
    const std::vector<clap_event_param_value_t> events = {
        ValueEvent(paramPanL, 50.0, 300), ValueEvent(paramGainL, 5.0, 700), ValueEvent(paramPanR, 30.0, 5000)};
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "buffers apart");
        const clap_plugin_t* instance = Create();
        EXPECT_TRUE(SameBits(Process(instance, in, events, inPlace), expected));
    }
}

TEST_F(ClapLoaderTest, TheSavedStateRestoresTheValuesInAnotherInstance)
{
    ParamValues values = TableDefaults();
    values[paramGainR] = 4.5f;
    values[paramPanL] = 33.25f;
    values[paramXPan] = 0.0f;
    values[paramBypass] = 1.0f;
    const PlanarAudio in = PlanarTestAudio(256, 5);
    Process(plugin, in, EventsFor(values));
    Bytes saved;
    ASSERT_TRUE(state->save(plugin, &saved.out));

    const clap_plugin_t* restored = Create();
    ASSERT_NE(restored, nullptr);
    ASSERT_TRUE(state->load(restored, &saved.in));
    for (std::uint32_t i = 0; i < paramCount; ++i) EXPECT_EQ(ValueOf(restored, i), values[i]) << i;
    values[paramBypass] = 0.0f;
    Process(restored, in, {ValueEvent(paramBypass, 0.0)});
    const PlanarAudio settled = Process(restored, PlanarTestAudio(1000, 6));
    EXPECT_TRUE(SameBits(FramesFrom(settled, 480), FramesFrom(EffectRender(values, PlanarTestAudio(1000, 6)), 480)));
}

TEST_F(ClapLoaderTest, ParameterEventsWithIdsPastTheTableChangeNothing)
{
    // A host's events for ids at and past the parameter count, around valid changes, in
    // the params extension's flush and in the first process block: the instance takes the
    // valid changes alone and renders the effect's bits at those values.
    const std::uint32_t badIds[] = {paramCount, paramCount + 1, 0x7FFFFFFFu, CLAP_INVALID_ID};
    const PlanarAudio in = PlanarTestAudio(600, 23);
    ParamValues values = TableDefaults();
    values[paramGainR] = 6.0f;
    values[paramPanL] = 40.0f;
    for (std::uint32_t bad : badIds) {
        const clap_plugin_t* fresh = Create();
        ASSERT_NE(fresh, nullptr);
        EventList flushed{{ValueEvent(bad, 1.0), ValueEvent(paramGainR, values[paramGainR]), ValueEvent(bad, 2.0)}};
        params->flush(fresh, &flushed.input, &flushed.output);
        const PlanarAudio got = Process(
            fresh, in, {ValueEvent(bad, 3.0), ValueEvent(paramPanL, values[paramPanL]), ValueEvent(bad, 4.0, 599)});
        EXPECT_TRUE(SameBits(got, EffectRender(values, in))) << bad;
        for (std::uint32_t i = 0; i < paramCount; ++i) EXPECT_EQ(ValueOf(fresh, i), values[i]) << bad << " " << i;
    }
}

TEST_F(ClapLoaderTest, TheParamsExtensionRefusesIdsAndIndicesPastTheTable)
{
    const std::uint32_t badIds[] = {paramCount, paramCount + 1, 0x7FFFFFFFu, CLAP_INVALID_ID};
    for (std::uint32_t bad : badIds) {
        clap_param_info_t info{};
        EXPECT_FALSE(params->get_info(plugin, bad, &info)) << bad;
        double value = 0.0;
        EXPECT_FALSE(params->get_value(plugin, bad, &value)) << bad;
        char text[64] = "";
        EXPECT_FALSE(params->value_to_text(plugin, bad, 0.5, text, sizeof text)) << bad;
        EXPECT_FALSE(params->text_to_value(plugin, bad, "0.5", &value)) << bad;
    }
    // The table's own parameters answer as before.
    char text[64] = "";
    EXPECT_TRUE(params->value_to_text(plugin, paramPanL, 30.0, text, sizeof text));
    double value = 0.0;
    EXPECT_TRUE(params->text_to_value(plugin, paramPanL, text, &value));
    EXPECT_EQ(value, 30.0);
}

TEST_F(ClapLoaderTest, ABlockWithMoreChannelsThanThePortsOrAMissingChannelIsRefused)
{
    // DPF copies every channel pointer the host gives into arrays of two before it counts
    // them; a missing channel would reach the effect as a null pointer.
    const std::uint32_t frames = 64;
    std::vector<float> channels[4];
    for (auto& channel : channels) channel.assign(frames, 0.25f);
    float* four[4] = {channels[0].data(), channels[1].data(), channels[2].data(), channels[3].data()};
    float* stereo[2] = {channels[0].data(), channels[1].data()};
    float* missing[2] = {channels[0].data(), nullptr};
    const clap_audio_buffer_t quad = {four, nullptr, 4, 0, 0}, pair = {stereo, nullptr, 2, 0, 0},
                              twoPairs[2] = {pair, pair}, holed = {missing, nullptr, 2, 0, 0},
                              noChannels = {nullptr, nullptr, 2, 0, 0};
    const struct {
        const clap_audio_buffer_t* inputs;
        std::uint32_t inputCount;
        const clap_audio_buffer_t* outputs;
        std::uint32_t outputCount;
        const char* what;
    } cases[] = {
        {&quad, 1, &pair, 1, "four input channels"},         {twoPairs, 2, &pair, 1, "two stereo inputs"},
        {&pair, 1, &quad, 1, "four output channels"},        {&pair, 1, twoPairs, 2, "two stereo outputs"},
        {&holed, 1, &pair, 1, "an input channel missing"},   {&pair, 1, &holed, 1, "an output channel missing"},
        {&noChannels, 1, &pair, 1, "no input channel list"}, {nullptr, 1, &pair, 1, "no input buffer list"},
    };
    for (const auto& c : cases) {
        EventList list{};
        const clap_process_t process = {
            -1,           frames,        nullptr,     c.inputs,    const_cast<clap_audio_buffer_t*>(c.outputs),
            c.inputCount, c.outputCount, &list.input, &list.output};
        EXPECT_EQ(plugin->process(plugin, &process), CLAP_PROCESS_ERROR) << c.what;
    }
    // The instance renders on afterwards.
    const PlanarAudio in = PlanarTestAudio(frames, 9);
    EXPECT_TRUE(SameBits(Process(plugin, in), EffectRender(TableDefaults(), in)));
}

TEST_F(ClapLoaderTest, ProcessAllocatesNothingAndTakesNoLock)
{
    if (!RealTimeCalls::Installed()) GTEST_SKIP() << "no counters in this build (a sanitizer build, or Windows)";
    // The counters see the module's own calls: making an instance allocates.
    RealTimeCalls::Start();
    ASSERT_NE(Create(), nullptr);
    ASSERT_GT(RealTimeCalls::Stop(), 0u);
    const PlanarAudio in = PlanarTestAudio(maxFrames, 3);
    const struct {
        std::vector<clap_event_param_value_t> events;
        const char* what;
    } blocks[] = {
        {{}, "held"},
        {{ValueEvent(paramGainL, 2.0), ValueEvent(paramPanR, 12.0)}, "gliding"},
        {{ValueEvent(paramBypass, 1.0)}, "crossfading to bypass"},
        {{ValueEvent(paramPanL, 1e30), ValueEvent(paramGainR, std::nan(""))}, "values outside their ranges"},
        {{ValueEvent(paramCount, 1.0), ValueEvent(CLAP_INVALID_ID, 1.0)}, "ids past the table"},
        {{}, "bypassed"},
    };
    for (const auto& b : blocks) {
        PlanarAudio audio = in;
        float* channels[2] = {audio.left.data(), audio.right.data()};
        const clap_audio_buffer_t input = {channels, nullptr, 2, 0, 0};
        clap_audio_buffer_t output = {channels, nullptr, 2, 0, 0};
        EventList list{b.events};
        const clap_process_t process = {-1, maxFrames, nullptr, &input, &output, 1, 1, &list.input, &list.output};
        RealTimeCalls::Start();
        const clap_process_status status = plugin->process(plugin, &process);
        const std::uint64_t calls = RealTimeCalls::Stop();
        EXPECT_EQ(status, CLAP_PROCESS_CONTINUE) << b.what;
        EXPECT_EQ(calls, 0u) << b.what;
    }
}
