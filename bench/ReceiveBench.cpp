// Cost of Receive of a 10 ms stereo float sample through a connected filter:
// without automation, with linear envelopes on every parameter holding 10,
// 1,000 and 100,000 stored segments each, and with one parameter automated.
#include "automation/ParamAutomation.h"
#include "effect/ParamTable.h"
#include "support/CrossFeedChain.h"
#include "support/WaveTypes.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace corvane;

namespace {

constexpr LONG rate = 44100;
constexpr LONG frames = rate / 100;                // 10 ms
constexpr REFERENCE_TIME segmentLength = 1000000;  // 100 ms
constexpr int refreshEvery = 256;

// Display values each parameter's segments alternate between: every weight
// moves, none comes near 0, bypass stays off.
struct Travel {
    DWORD index;
    float low, high;
};
const Travel travels[] = {{paramBypass, 0.0f, 0.25f}, {paramGainR, 9.0f, 11.0f}, {paramGainL, 11.0f, 9.0f},
                          {paramPanR, 35.0f, 45.0f},  {paramPanL, 5.0f, 15.0f},  {paramXGain, 0.0f, 1.0f},
                          {paramXPan, 1.0f, 0.0f}};
static_assert(sizeof(travels) / sizeof(travels[0]) == paramCount, "a travel for every parameter");

// `count` contiguous linear segments of 100 ms on the first `parameters` of the
// parameters (PanL alone when it is 1).
void AddEnvelopes(ParamAutomation* automation, int count, int parameters)
{
    for (int p = 0; p < parameters; ++p) {
        const Travel& travel = parameters == 1 ? travels[paramPanL] : travels[p];
        std::vector<MP_ENVELOPE_SEGMENT> segments;
        segments.reserve(static_cast<std::size_t>(count));
        for (int j = 0; j < count; ++j) {
            const bool rising = j % 2 == 0;
            segments.push_back(MP_ENVELOPE_SEGMENT{j * segmentLength, (j + 1) * segmentLength,
                                                   rising ? travel.low : travel.high, rising ? travel.high : travel.low,
                                                   MP_CURVE_LINEAR, 0});
        }
        automation->AddEnvelope(travel.index, static_cast<DWORD>(count), segments.data());
    }
}

// Streams the same buffer again and again as consecutive 10 ms samples that play
// the envelopes from 0.1 s to 0.9 s and then start over there, so that every
// envelope length is measured over the same nine segments' worth of curves. Each
// sample carries its time stamps; the ones after a jump back are marked as a
// discontinuity, as a host marks a seek.
void RunReceive(benchmark::State& state, int segmentsPerEnvelope, int parameters = paramCount)
{
    if (FAILED(CoInitialize(nullptr))) return state.SkipWithError("CoInitialize failed");
    {
        CrossFeedChain chain;
        if (chain.ConnectInput(WaveType(2)) != S_OK || chain.ConnectOutput(nullptr) != S_OK || chain.Pause() != S_OK)
            return state.SkipWithError("the chain did not connect");
        chain.filter->ParamSource()->SetParam(paramBypass, 0.0f);
        if (segmentsPerEnvelope > 0) AddEnvelopes(chain.filter->ParamSource(), segmentsPerEnvelope, parameters);

        IMediaSample* sample = nullptr;
        if (FAILED(chain.source->output.ObtainBuffer(&sample, nullptr, nullptr, 0)))
            return state.SkipWithError("no buffer");
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        std::vector<float> audio(2 * frames);
        for (std::size_t i = 0; i < audio.size(); ++i)
            audio[i] = 0.25f * static_cast<float>((i * 7919) % 1000) / 1000.0f;
        std::memcpy(data, audio.data(), audio.size() * sizeof(float));
        sample->SetActualDataLength(frames * 8);

        IMemInputPin* input = nullptr;
        chain.InputPin()->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input));
        CaptureSink& sink = *chain.sink;
        int round = 0;
        constexpr REFERENCE_TIME sampleLength = 100000;  // 10 ms
        constexpr int samplesPerLap = 80;                // 0.1 s to 0.9 s
        for (auto _ : state) {
            const int step = round % samplesPerLap;
            REFERENCE_TIME start = segmentLength + step * sampleLength;
            REFERENCE_TIME stop = start + sampleLength;
            sample->SetTime(&start, &stop);
            sample->SetDiscontinuity(step == 0);
            benchmark::DoNotOptimize(input->Receive(sample));
            sink.audio.clear();  // the sink keeps what it receives; keep it from growing
            sink.samples.clear();
            sink.events.clear();
            if (++round % refreshEvery == 0) {
                state.PauseTiming();
                std::memcpy(data, audio.data(), audio.size() * sizeof(float));
                state.ResumeTiming();
            }
        }
        input->Release();
        sample->Release();
        chain.Stop();
    }
    CoUninitialize();
    state.SetItemsProcessed(state.iterations() * frames);
}

void BM_ReceiveNoAutomation(benchmark::State& state) { RunReceive(state, 0); }
void BM_ReceiveSegments(benchmark::State& state) { RunReceive(state, static_cast<int>(state.range(0))); }
// The usual session: one parameter automated, the others resting.
void BM_ReceiveOneParameter(benchmark::State& state) { RunReceive(state, 10, 1); }

BENCHMARK(BM_ReceiveNoAutomation);
BENCHMARK(BM_ReceiveSegments)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_ReceiveOneParameter);

}  // namespace

BENCHMARK_MAIN();
