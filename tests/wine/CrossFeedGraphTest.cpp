// The filter in a real Windows filter graph: the system's graph manager, memory
// allocators, sample grabber and null renderer, fed by a push source of the test's
// own (32-bit float, tag 3) and run to the end of the stream. The filter comes from
// this build's Brivo.dll, registered for the test and created by class id, as a host
// creates it.
#include "wine/RegisteredLibraryTest.h"
#include "support/ComTesting.h"
#include "support/FilterPins.h"
#include "support/GrabbedStream.h"
#include "support/SystemFilters.h"
#include "support/TestFilter.h"
#include "support/WaveTypes.h"

#include <gtest/gtest.h>

#include <evcode.h>
#include <qedit.h>

#include <cmath>
#include <string>
#include <vector>

using namespace corvane;

namespace {

constexpr CLSID filterId = {0xD279BAC6, 0xEC61, 0x4130, {0xAB, 0xA4, 0x23, 0xD7, 0x74, 0x84, 0x6F, 0x60}};

// This build's Brivo.dll as Wine sees it.

// Frame k of the source: left and right move on different slopes.
float SourceLeft(int k) { return 0.5f * std::sin(0.01f * static_cast<float>(k)); }
float SourceRight(int k) { return 0.25f - 0.0001f * static_cast<float>(k); }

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
        auto* graph = CreateByClassId<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
        ASSERT_NE(nullptr, graph) << "the system's filter graph manager";

        TestFilter* source = TestFilter::New();
        const MediaTypeRecord sourceType = WaveType(c.sourceChannels);
        source->output.proposals = {sourceType};
        source->output.sizeRequest = ALLOCATOR_PROPERTIES{4, framesPerBuffer * 8, 1, 0};

        auto* filter = CreateByClassId<IBaseFilter>(filterId, IID_IBaseFilter);
        ASSERT_NE(nullptr, filter) << "Corvane created by its class id";

        auto* grabberFilter = CreateByClassId<IBaseFilter>(CLSID_SampleGrabberFilter, IID_IBaseFilter);
        auto* renderer = CreateByClassId<IBaseFilter>(CLSID_NullRendererFilter, IID_IBaseFilter);
        ASSERT_NE(nullptr, grabberFilter);
        ASSERT_NE(nullptr, renderer);
        auto* grabber = QueryAs<ISampleGrabber>(grabberFilter, __uuidof(ISampleGrabber));
        ASSERT_NE(nullptr, grabber);
        AM_MEDIA_TYPE anyAudio = {};
        anyAudio.majortype = MEDIATYPE_Audio;
        EXPECT_EQ(S_OK, grabber->SetMediaType(&anyAudio));
        GrabbedStream grabbed;
        EXPECT_EQ(S_OK, grabber->SetCallback(&grabbed, 0));

        ASSERT_EQ(S_OK, graph->AddFilter(source, L"Source"));
        ASSERT_EQ(S_OK, graph->AddFilter(filter, L"Corvane"));
        ASSERT_EQ(S_OK, graph->AddFilter(grabberFilter, L"Grabber"));
        ASSERT_EQ(S_OK, graph->AddFilter(renderer, L"Null renderer"));

        IPin* corvaneIn = PinOf(filter, PINDIR_INPUT);
        IPin* corvaneOut = PinOf(filter, PINDIR_OUTPUT);
        IPin* grabberIn = PinOf(grabberFilter, PINDIR_INPUT);
        IPin* grabberOut = PinOf(grabberFilter, PINDIR_OUTPUT);
        IPin* rendererIn = PinOf(renderer, PINDIR_INPUT);
        const MediaTypeRecord stereo = WaveType(2);
        EXPECT_EQ(S_OK, graph->ConnectDirect(source->output.PinInterface(), corvaneIn, &sourceType));
        EXPECT_EQ(S_OK, graph->ConnectDirect(corvaneOut, grabberIn, &stereo));
        // The grabber passes its input type on; left to negotiate, its output would take
        // the source's type (all that Corvane's output proposes) and have the graph
        // reconnect Corvane's output to match.
        EXPECT_EQ(S_OK, graph->ConnectDirect(grabberOut, rendererIn, &stereo));

        // Without a clock the graph runs as fast as the samples come.
        auto* mediaFilter = QueryAs<IMediaFilter>(graph, IID_IMediaFilter);
        EXPECT_EQ(S_OK, mediaFilter->SetSyncSource(nullptr));
        auto* control = QueryAs<IMediaControl>(graph, IID_IMediaControl);
        auto* events = QueryAs<IMediaEvent>(graph, IID_IMediaEvent);
        ASSERT_TRUE(SUCCEEDED(control->Run()));

        // The source's streaming: buffers from the allocator agreed with Corvane's input.
        int frame = 0;
        for (int b = 0; b < buffers; ++b) {
            IMediaSample* sample = nullptr;
            ASSERT_EQ(S_OK, source->output.ObtainBuffer(&sample, nullptr, nullptr, 0));
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            auto* floats = reinterpret_cast<float*>(data);
            for (int k = 0; k < framesPerBuffer; ++k, ++frame) {
                if (c.sourceChannels == 2) {
                    floats[2 * k] = SourceLeft(frame);
                    floats[2 * k + 1] = SourceRight(frame);
                } else {
                    floats[k] = SourceLeft(frame);
                }
            }
            sample->SetActualDataLength(framesPerBuffer * 4 * c.sourceChannels);
            REFERENCE_TIME start = static_cast<REFERENCE_TIME>(b) * framesPerBuffer * 10000000 / 44100;
            REFERENCE_TIME stop = static_cast<REFERENCE_TIME>(b + 1) * framesPerBuffer * 10000000 / 44100;
            sample->SetTime(&start, &stop);
            sample->SetDiscontinuity(b == 0 ? TRUE : FALSE);
            EXPECT_EQ(S_OK, source->output.DeliverSample(sample));
            sample->Release();
        }
        EXPECT_EQ(S_OK, source->output.PassEndOfStream());

        LONG code = 0;
        EXPECT_EQ(S_OK, events->WaitForCompletion(10000, &code));
        EXPECT_EQ(EC_COMPLETE, code);
        EXPECT_TRUE(SUCCEEDED(control->Stop()));

        // Stereo: (0.8 L + 0.2 R, 0.2 L + 0.8 R) at the defaults. Mono passes through
        // unchanged, on both output channels.
        const std::vector<float> audio = grabbed.Audio();
        ASSERT_EQ(static_cast<std::size_t>(2 * buffers * framesPerBuffer), audio.size());
        for (int k = 0; k < buffers * framesPerBuffer; ++k) {
            const float left = SourceLeft(k);
            const float right = c.sourceChannels == 2 ? SourceRight(k) : left;
            const float expectedLeft = c.sourceChannels == 2 ? 0.8f * left + 0.2f * right : left;
            const float expectedRight = c.sourceChannels == 2 ? 0.2f * left + 0.8f * right : left;
            ASSERT_NEAR(expectedLeft, audio[2 * k], 1e-6f) << "frame " << k;
            ASSERT_NEAR(expectedRight, audio[2 * k + 1], 1e-6f) << "frame " << k;
        }

        grabber->SetCallback(nullptr, 0);
        for (IPin* pin : {corvaneIn, corvaneOut, grabberIn, grabberOut, rendererIn}) pin->Release();
        events->Release();
        control->Release();
        mediaFilter->Release();
        grabber->Release();
        graph->Release();  // removes and releases the filters it holds
        renderer->Release();
        grabberFilter->Release();
        filter->Release();
        source->Release();
        EXPECT_EQ(0, grabbed.references);
    }
}
