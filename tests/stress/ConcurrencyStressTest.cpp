// A host's busiest moment, bounded by a count of rounds: a streaming thread renders
// through a connected filter while a host thread edits envelopes and values, a panel
// thread captures and changes values, and a control thread saves, loads, pauses and runs.
#include "automation/ParamAutomation.h"
#include "base/MemoryStream.h"
#include "effect/ParamTable.h"
#include "plugin/CrossFeedFilter.h"
#include "platform/hostext.h"
#include "support/CrossFeedChain.h"
#include "support/StreamingTest.h"
#include "support/WaveTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

using namespace corvane;

namespace {

// Buffers the streaming thread renders; the other threads keep going until it is done,
// and each does at least a few rounds even on a machine where streaming runs ahead.
constexpr int buffersToRender = 200;
constexpr int leastRounds = 20;
// Frames per rendered buffer: a few change points fall into most buffers at 44.1 kHz.
constexpr int framesPerBuffer = 2048;

// A finite value inside the display range of a parameter slot.
MP_DATA ValueInRange(DWORD slot, std::mt19937& random)
{
    const MP_PARAMINFO& info = ParamTableRow(slot).info;
    std::uniform_real_distribution<float> share(0.0f, 1.0f);
    return info.mpdMinValue + share(random) * (info.mpdMaxValue - info.mpdMinValue);
}

// Interleaved stereo with finite values, different on each side.
std::vector<float> FiniteStereo(std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> samples(2 * framesPerBuffer);
    for (float& sample : samples) sample = value(random);
    return samples;
}

class ConcurrencyStressTest : public StreamingTest {};

TEST_F(ConcurrencyStressTest, FourHostThreadsAtOnceNeitherDeadlockNorRenderNonFiniteAudio)
{
    CrossFeedChain chain;
    ASSERT_EQ(S_OK, chain.ConnectInput(WaveType(2)));
    ASSERT_EQ(S_OK, chain.ConnectOutput(nullptr));
    ASSERT_EQ(S_OK, chain.Run());

    IMediaParams* params = QueryAs<IMediaParams>(chain.FilterInterface(), IID_IMediaParams);
    IParamUiCallback* panel = QueryAs<IParamUiCallback>(chain.FilterInterface(), IID_IParamUiCallback);
    IPersistStream* persist = QueryAs<IPersistStream>(chain.FilterInterface(), IID_IPersistStream);
    ASSERT_NE(nullptr, params);
    ASSERT_NE(nullptr, panel);
    ASSERT_NE(nullptr, persist);

    std::atomic<bool> streamingDone{false};
    std::atomic<long> renderedBuffers{0};
    std::atomic<long> nonFinite{0};
    const auto keepGoing = [&](int round) { return round < leastRounds || !streamingDone.load(); };

    // Streaming: renders and checks every output sample; the sink is only ever
    // touched from this thread, since Receive delivers downstream synchronously.
    std::thread streaming([&] {
        CoInitialize(nullptr);
        std::mt19937 random(1);
        REFERENCE_TIME start = 0;
        for (int buffer = 0; buffer < buffersToRender; ++buffer) {
            const std::vector<float> input = FiniteStereo(random);
            if (chain.Push(input, &start) == S_OK) ++renderedBuffers;
            start += framesPerBuffer * 10000000LL / 44100;
            for (float sample : chain.sink->audio) {
                if (!std::isfinite(sample)) ++nonFinite;
            }
            chain.sink->audio.clear();
            chain.sink->samples.clear();
            chain.sink->events.clear();
        }
        streamingDone = true;
        CoUninitialize();
    });

    // Host: envelopes ahead of and behind the stream, flushes, values set and read.
    std::thread host([&] {
        std::mt19937 random(2);
        for (int round = 0; keepGoing(round); ++round) {
            const DWORD slot = random() % paramCount;
            const REFERENCE_TIME begin = static_cast<REFERENCE_TIME>(random() % 50000000);
            MP_ENVELOPE_SEGMENT segments[2] = {
                {begin, begin + 200000, ValueInRange(slot, random), ValueInRange(slot, random), MP_CURVE_LINEAR,
                 MPF_ENVLP_STANDARD},
                {begin + 200000, begin + 900000, ValueInRange(slot, random), ValueInRange(slot, random),
                 static_cast<MP_CURVE_TYPE>(1 << (random() % 5)), MPF_ENVLP_STANDARD},
            };
            params->AddEnvelope(slot, 2, segments);
            if (round % 7 == 0) params->FlushEnvelope(slot, 0, begin + 500000);
            if (round % 13 == 0) params->FlushEnvelope(0xFFFFFFFF, 0, 0x7FFFFFFFFFFFFFFFLL);
            params->SetParam(slot, ValueInRange(slot, random));
            MP_DATA value = 0.0f;
            params->GetParam(slot, &value);
        }
    });

    // Panel: drags of the linked gains and pans, each bracketed by its capture.
    std::thread panelThread([&] {
        std::mt19937 random(3);
        for (int round = 0; keepGoing(round); ++round) {
            DWORD indices[2] = {static_cast<DWORD>(paramGainR + random() % 4), paramXGain};
            float values[2] = {ValueInRange(indices[0], random), ValueInRange(paramXGain, random)};
            panel->OnCaptureBegin(indices, 2);
            panel->OnValuesChanged(indices, 2, values);
            panel->OnCaptureEnd(indices, 2);
        }
    });

    // Control: settings round trips and state changes between paused and running.
    std::thread control([&] {
        for (int round = 0; keepGoing(round); ++round) {
            MemoryStream stream;
            if (persist->Save(&stream, TRUE) == S_OK) {
                stream.Rewind();
                persist->Load(&stream);
            }
            if (round % 2 == 0) {
                chain.filter->Pause();
            } else {
                chain.filter->Run(0);
            }
        }
        chain.filter->Run(0);
    });

    host.join();
    panelThread.join();
    control.join();
    streaming.join();

    EXPECT_EQ(buffersToRender, renderedBuffers.load()) << "a filter paused or running takes every buffer";
    EXPECT_EQ(0, nonFinite.load()) << "every sample rendered from finite inputs and values is finite";

    persist->Release();
    panel->Release();
    params->Release();
}

}  // namespace
