// The filter in a real Windows filter graph: the system's graph manager, memory
// allocators, sample grabber and null renderer, fed by a push source of the test's
// own (32-bit float, tag 3) and run to the end of the stream. The filter comes from
// this build's Brivo.dll, registered for the test and created by class id, as a host
// creates it.
#include "wine/RegisteredLibraryTest.h"
#include "effect/ParamTable.h"
#include "platform/medparam.h"
#include "support/ComTesting.h"
#include "support/FilterPins.h"
#include "support/GrabbedStream.h"
#include "support/SystemFilters.h"
#include "support/TestFilter.h"
#include "support/WaveTypes.h"

#include <gtest/gtest.h>

#include <evcode.h>
#include <qedit.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace corvane;

namespace {

constexpr CLSID filterId = {0xD279BAC6, 0xEC61, 0x4130, {0xAB, 0xA4, 0x23, 0xD7, 0x74, 0x84, 0x6F, 0x60}};

// This build's Brivo.dll as Wine sees it.

// Frame k of the source: left and right move on different slopes.
float SourceLeft(int k) { return 0.5f * std::sin(0.01f * static_cast<float>(k)); }
float SourceRight(int k) { return 0.25f - 0.0001f * static_cast<float>(k); }

// Source -> Corvane -> sample grabber -> null renderer in the system's graph manager,
// running without a clock. The test's source offers `sourceChannels` channels of
// 32-bit float (tag 3) and is fed by the test, buffer by buffer, on its own thread.
class GrabbedGraph {
public:
    static constexpr int framesPerBuffer = 4410;

    explicit GrabbedGraph(WORD sourceChannels) : channels(sourceChannels)
    {
        graph = CreateByClassId<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
        source = TestFilter::New();
        const MediaTypeRecord sourceType = WaveType(channels);
        source->output.proposals = {sourceType};
        source->output.sizeRequest = ALLOCATOR_PROPERTIES{4, framesPerBuffer * 8, 1, 0};
        filter = CreateByClassId<IBaseFilter>(filterId, IID_IBaseFilter);
        grabberFilter = CreateByClassId<IBaseFilter>(CLSID_SampleGrabberFilter, IID_IBaseFilter);
        renderer = CreateByClassId<IBaseFilter>(CLSID_NullRendererFilter, IID_IBaseFilter);
        if (graph == nullptr || filter == nullptr || grabberFilter == nullptr || renderer == nullptr) return;
        grabber = QueryAs<ISampleGrabber>(grabberFilter, __uuidof(ISampleGrabber));
        params = QueryAs<IMediaParams>(filter, IID_IMediaParams);
        if (grabber == nullptr || params == nullptr) return;
        AM_MEDIA_TYPE anyAudio = {};
        anyAudio.majortype = MEDIATYPE_Audio;
        EXPECT_EQ(S_OK, grabber->SetMediaType(&anyAudio));
        EXPECT_EQ(S_OK, grabber->SetCallback(&grabbed, 0));

        EXPECT_EQ(S_OK, graph->AddFilter(source, L"Source"));
        EXPECT_EQ(S_OK, graph->AddFilter(filter, L"Corvane"));
        EXPECT_EQ(S_OK, graph->AddFilter(grabberFilter, L"Grabber"));
        EXPECT_EQ(S_OK, graph->AddFilter(renderer, L"Null renderer"));
        pins = {PinOf(filter, PINDIR_INPUT), PinOf(filter, PINDIR_OUTPUT), PinOf(grabberFilter, PINDIR_INPUT),
                PinOf(grabberFilter, PINDIR_OUTPUT), PinOf(renderer, PINDIR_INPUT)};
        const MediaTypeRecord stereo = WaveType(2);
        EXPECT_EQ(S_OK, graph->ConnectDirect(source->output.PinInterface(), pins[0], &sourceType));
        EXPECT_EQ(S_OK, graph->ConnectDirect(pins[1], pins[2], &stereo));
        // The grabber passes its input type on; left to negotiate, its output would take
        // the source's type (all that Corvane's output proposes) and have the graph
        // reconnect Corvane's output to match.
        EXPECT_EQ(S_OK, graph->ConnectDirect(pins[3], pins[4], &stereo));

        // Without a clock the graph runs as fast as the samples come.
        mediaFilter = QueryAs<IMediaFilter>(graph, IID_IMediaFilter);
        control = QueryAs<IMediaControl>(graph, IID_IMediaControl);
        events = QueryAs<IMediaEvent>(graph, IID_IMediaEvent);
        if (mediaFilter != nullptr) EXPECT_EQ(S_OK, mediaFilter->SetSyncSource(nullptr));
    }

    ~GrabbedGraph()
    {
        if (grabber != nullptr) grabber->SetCallback(nullptr, 0);
        for (IPin* pin : pins) pin->Release();
        for (IUnknown* counted : std::initializer_list<IUnknown*>{events, control, mediaFilter, grabber, params}) {
            if (counted != nullptr) counted->Release();
        }
        if (graph != nullptr) graph->Release();  // removes and releases the filters it holds
        for (IUnknown* counted : std::initializer_list<IUnknown*>{renderer, grabberFilter, filter}) {
            if (counted != nullptr) counted->Release();
        }
        source->Release();
        EXPECT_EQ(0, grabbed.references);
    }

    bool Ready() const { return control != nullptr && events != nullptr && params != nullptr; }

    // One buffer from the allocator agreed with Corvane's input, filled by `fill`
    // (frame, channel) -> sample, at `firstFrame` of the stream.
    void Deliver(int firstFrame, int frames, const std::function<float(int, int)>& fill)
    {
        IMediaSample* sample = nullptr;
        ASSERT_EQ(S_OK, source->output.ObtainBuffer(&sample, nullptr, nullptr, 0));
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        auto* floats = reinterpret_cast<float*>(data);
        for (int k = 0; k < frames; ++k) {
            for (int c = 0; c < channels; ++c) floats[channels * k + c] = fill(firstFrame + k, c);
        }
        sample->SetActualDataLength(frames * 4 * channels);
        REFERENCE_TIME start = static_cast<REFERENCE_TIME>(firstFrame) * 10000000 / 44100;
        REFERENCE_TIME stop = static_cast<REFERENCE_TIME>(firstFrame + frames) * 10000000 / 44100;
        sample->SetTime(&start, &stop);
        sample->SetDiscontinuity(firstFrame == 0 ? TRUE : FALSE);
        EXPECT_EQ(S_OK, source->output.DeliverSample(sample));
        sample->Release();
    }

    // Ends the stream, waits for the graph to complete it and stops the graph.
    void Finish()
    {
        EXPECT_EQ(S_OK, source->output.PassEndOfStream());
        LONG code = 0;
        EXPECT_EQ(S_OK, events->WaitForCompletion(10000, &code));
        EXPECT_EQ(EC_COMPLETE, code);
        EXPECT_TRUE(SUCCEEDED(control->Stop()));
    }

    const WORD channels;
    IGraphBuilder* graph = nullptr;
    TestFilter* source = nullptr;
    IBaseFilter* filter = nullptr;
    IBaseFilter* grabberFilter = nullptr;
    IBaseFilter* renderer = nullptr;
    ISampleGrabber* grabber = nullptr;
    IMediaParams* params = nullptr;
    IMediaFilter* mediaFilter = nullptr;
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    std::vector<IPin*> pins;
    GrabbedStream grabbed;
};

class CrossFeedGraphTest : public RegisteredLibraryTest {
protected:
    void SetUp() override
    {
        RegisteredLibraryTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    }
    void TearDown() override
    {
        CoUninitialize();
        RegisteredLibraryTest::TearDown();
    }
};

}  // namespace

TEST_F(CrossFeedGraphTest, AudioRunsThroughTheSystemGraphToTheEndAsTheExpectedMix)
{
    struct Case {
        const char* name;
        WORD sourceChannels;
    };
    const Case cases[] = {{"stereo in, stereo out", 2}, {"mono in, stereo out", 1}};
    constexpr int buffers = 10;
    constexpr int framesPerBuffer = 441;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GrabbedGraph graph(c.sourceChannels);
        ASSERT_TRUE(graph.Ready()) << "the system's graph, grabber and renderer, and Corvane by its class id";
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        for (int b = 0; b < buffers; ++b) {
            graph.Deliver(b * framesPerBuffer, framesPerBuffer,
                          [](int k, int channel) { return channel == 0 ? SourceLeft(k) : SourceRight(k); });
        }
        graph.Finish();

        // Stereo: (0.8 L + 0.2 R, 0.2 L + 0.8 R) at the defaults. Mono passes through
        // unchanged, on both output channels.
        const std::vector<float> audio = graph.grabbed.Audio();
        ASSERT_EQ(static_cast<std::size_t>(2 * buffers * framesPerBuffer), audio.size());
        for (int k = 0; k < buffers * framesPerBuffer; ++k) {
            const float left = SourceLeft(k);
            const float right = c.sourceChannels == 2 ? SourceRight(k) : left;
            const float expectedLeft = c.sourceChannels == 2 ? 0.8f * left + 0.2f * right : left;
            const float expectedRight = c.sourceChannels == 2 ? 0.2f * left + 0.8f * right : left;
            ASSERT_NEAR(expectedLeft, audio[2 * k], 1e-6f) << "frame " << k;
            ASSERT_NEAR(expectedRight, audio[2 * k + 1], 1e-6f) << "frame " << k;
        }
    }
}

// An envelope evaluated at its first instant, or in mid-ramp, and then flushed away
// leaves its parameter at rest: with a constant input every later frame must come out
// exactly as the first frame after the flush, whose weights are the resting values.
// Weights that rise from 0 show a slope that goes on moving them within a buffer.
TEST_F(CrossFeedGraphTest, AParameterWhoseEnvelopeIsFlushedInARunningGraphRendersItsRestingValueExactly)
{
    constexpr REFERENCE_TIME second = 10000000;
    const struct {
        const char* name;
        MP_CURVE_TYPE curve;
    } shapes[] = {{"linear", MP_CURVE_LINEAR}, {"square", MP_CURVE_SQUARE}, {"inverse square", MP_CURVE_INVSQUARE}};
    const struct {
        const char* name;
        int framesBefore;
    } flushes[] = {{"at its first instant", 1}, {"in mid-ramp", 22050}};

    for (const auto& shape : shapes) {
        for (const auto& flush : flushes) {
            SCOPED_TRACE(std::string(shape.name) + ", flushed " + flush.name);
            GrabbedGraph graph(2);
            ASSERT_TRUE(graph.Ready());
            // Each weight starts at 0: gL, gR, sL and sR.
            const struct {
                DWORD index;
                float from, to;
            } ramps[] = {{paramGainL, 20.0f, 0.0f},
                         {paramGainR, 20.0f, 0.0f},
                         {paramPanL, 0.0f, 50.0f},
                         {paramPanR, 50.0f, 0.0f}};
            for (const auto& ramp : ramps) {
                MP_ENVELOPE_SEGMENT segment{0, second, ramp.from, ramp.to, shape.curve, 0};
                ASSERT_EQ(S_OK, graph.params->AddEnvelope(ramp.index, 1, &segment));
            }
            ASSERT_TRUE(SUCCEEDED(graph.control->Run()));

            const auto constant = [](int, int channel) { return channel == 0 ? 0.5f : 0.25f; };
            int frame = 0;
            while (frame < flush.framesBefore) {
                const int frames = std::min(GrabbedGraph::framesPerBuffer, flush.framesBefore - frame);
                graph.Deliver(frame, frames, constant);
                frame += frames;
            }
            for (const auto& ramp : ramps) {
                ASSERT_EQ(S_OK, graph.params->FlushEnvelope(ramp.index, std::numeric_limits<REFERENCE_TIME>::min(),
                                                            std::numeric_limits<REFERENCE_TIME>::max()));
            }
            constexpr int buffersAfter = 3;
            for (int b = 0; b < buffersAfter; ++b, frame += GrabbedGraph::framesPerBuffer) {
                graph.Deliver(frame, GrabbedGraph::framesPerBuffer, constant);
            }
            graph.Finish();

            const std::vector<float> audio = graph.grabbed.Audio();
            ASSERT_EQ(static_cast<std::size_t>(2 * frame), audio.size());
            const std::size_t first = 2 * static_cast<std::size_t>(flush.framesBefore);
            for (std::size_t k = first; k < audio.size(); k += 2) {
                ASSERT_EQ(audio[first], audio[k]) << "left, frame " << k / 2;
                ASSERT_EQ(audio[first + 1], audio[k + 1]) << "right, frame " << k / 2;
            }
        }
    }
}
