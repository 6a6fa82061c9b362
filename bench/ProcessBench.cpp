// Throughput of Process on a cache-resident and a memory-bound buffer, with held
// and with ramping weights, beside an in-place scale loop and memcpy (the physical
// limits of an in-place effect) and libbs2b's float cross-feed, in one run.
#include "plugin/CrossFeedProcessor.h"
#include "effect/ParamTable.h"
#include "support/FakeAutomationOwner.h"
#include "support/FakeMediaSample.h"

#include <benchmark/benchmark.h>
#include <bs2b/bs2b.h>

#include <cstring>
#include <vector>

using namespace corvane;

namespace {

constexpr LONG rate = 44100;
constexpr LONG stereoBlock = 8;
constexpr REFERENCE_TIME second = 10000000;

// Audio between 0 and 0.25. A benchmark that mixes the same buffer again and again
// puts it back every `refreshEvery` rounds, outside the timing, so that it can
// neither drain into subnormals nor grow without end.
constexpr int refreshEvery = 256;

std::vector<float> Audio(LONG frames)
{
    std::vector<float> audio(2 * static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = 0.25f * static_cast<float>((i * 7919) % 1000) / 1000.0f;
    return audio;
}

void CountFrames(benchmark::State& state, LONG frames)
{
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["frames"] = static_cast<double>(frames);
}

// The physical limit of an in-place effect: one multiply per sample, compiled
// with the flags the product is compiled with.
void ScaleInPlace(float* data, std::size_t count, float factor)
{
    for (std::size_t i = 0; i < count; ++i) data[i] *= factor;
}

void BM_ScaleInPlace(benchmark::State& state)
{
    const LONG frames = static_cast<LONG>(state.range(0));
    std::vector<float> audio = Audio(frames);
    float factor = 2.0f;
    for (auto _ : state) {
        ScaleInPlace(audio.data(), audio.size(), factor);
        benchmark::ClobberMemory();
        factor = factor == 2.0f ? 0.5f : 2.0f;  // doubling and halving: the values neither grow nor drain
    }
    CountFrames(state, frames);
}

void BM_Memcpy(benchmark::State& state)
{
    const LONG frames = static_cast<LONG>(state.range(0));
    const std::vector<float> from = Audio(frames);
    std::vector<float> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(float));
        benchmark::ClobberMemory();
    }
    CountFrames(state, frames);
}

// A processor over a real automation object, as the filter has it.
struct ProcessorFixture {
    FakeAutomationOwner owner;
    CrossFeedProcessor processor;

    ProcessorFixture()
    {
        processor.SetParamSource(owner.ParamSource());
        *processor.InputFormat() =
            WAVEFORMATEX{WAVE_FORMAT_IEEE_FLOAT, 2, rate, rate * stereoBlock, stereoBlock, 32, 0};
        *processor.OutputFormat() = *processor.InputFormat();
        owner.ParamSource()->SetParam(paramBypass, 0.0f);
    }

    // Linear ramps on the four weights over two seconds, evaluated half-way, where
    // they pass the defaults (gains 1.0, PanR 0.8, PanL 0.2): every weight moves,
    // none is near 0.
    void RampAllFour()
    {
        ParamAutomation* automation = owner.ParamSource();
        const struct {
            DWORD index;
            float from, to;
        } ramps[] = {
            {paramGainR, 0.0f, 20.0f}, {paramGainL, 20.0f, 0.0f}, {paramPanR, 50.0f, 30.0f}, {paramPanL, 0.0f, 20.0f}};
        for (const auto& r : ramps) {
            MP_ENVELOPE_SEGMENT segment{0, 2 * second, r.from, r.to, MP_CURVE_LINEAR, 0};
            automation->AddEnvelope(r.index, 1, &segment);
        }
        automation->UpdateAtSample(rate);
    }

    // Gains away from unity (GainR 9, GainL 11): their squares are not floats, so
    // every gained sample is rounded from double.
    void GainsOffUnity()
    {
        owner.ParamSource()->SetParam(paramGainR, 9.0f);
        owner.ParamSource()->SetParam(paramGainL, 11.0f);
    }

    // PanL ramping up from 0: sL starts at 0 and moves every frame, so the piece
    // goes frame by frame.
    void RampFromZero()
    {
        MP_ENVELOPE_SEGMENT segment{0, 60 * second, 0.0f, 50.0f, MP_CURVE_LINEAR, 0};
        owner.ParamSource()->AddEnvelope(paramPanL, 1, &segment);
        owner.ParamSource()->UpdateAtSample(0);
    }
};

enum class Weights { held, heldOffUnity, ramping, rampingFromZero };

void RunProcess(benchmark::State& state, Weights weights)
{
    const LONG frames = static_cast<LONG>(state.range(0));
    ProcessorFixture fixture;
    if (weights == Weights::heldOffUnity) fixture.GainsOffUnity();
    if (weights == Weights::ramping) fixture.RampAllFour();
    if (weights == Weights::rampingFromZero) fixture.RampFromZero();
    FakeMediaSample sample(frames * stereoBlock);
    const std::vector<float> audio = Audio(frames);
    std::memcpy(sample.Buffer(), audio.data(), audio.size() * sizeof(float));
    SampleWindow window{frames, 0, &sample, FALSE};
    int round = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.processor.Process(0, &window, &window));
        benchmark::ClobberMemory();
        if (++round % refreshEvery == 0) {
            state.PauseTiming();
            std::memcpy(sample.Buffer(), audio.data(), audio.size() * sizeof(float));
            state.ResumeTiming();
        }
    }
    CountFrames(state, frames);
}

void BM_ProcessHeld(benchmark::State& state) { RunProcess(state, Weights::held); }
void BM_ProcessHeldOffUnity(benchmark::State& state) { RunProcess(state, Weights::heldOffUnity); }
void BM_ProcessRamping(benchmark::State& state) { RunProcess(state, Weights::ramping); }
void BM_ProcessRampingFromZero(benchmark::State& state) { RunProcess(state, Weights::rampingFromZero); }

// The peer: libbs2b's float cross-feed at its default level, in place.
void BM_Bs2bCrossFeed(benchmark::State& state)
{
    const LONG frames = static_cast<LONG>(state.range(0));
    std::vector<float> audio = Audio(frames);
    t_bs2bdp bs2b = bs2b_open();
    bs2b_set_srate(bs2b, rate);
    bs2b_set_level(bs2b, BS2B_DEFAULT_CLEVEL);
    const std::vector<float> fresh = audio;
    int round = 0;
    for (auto _ : state) {
        bs2b_cross_feed_f(bs2b, audio.data(), frames);
        benchmark::ClobberMemory();
        if (++round % refreshEvery == 0) {
            state.PauseTiming();
            audio = fresh;
            state.ResumeTiming();
        }
    }
    bs2b_close(bs2b);
    CountFrames(state, frames);
}

constexpr long cacheResident = 4096;
constexpr long memoryBound = 4 * 1024 * 1024;

BENCHMARK(BM_ScaleInPlace)->Arg(cacheResident)->Arg(memoryBound);
BENCHMARK(BM_Memcpy)->Arg(cacheResident)->Arg(memoryBound);
BENCHMARK(BM_ProcessHeld)->Arg(cacheResident)->Arg(memoryBound);
BENCHMARK(BM_ProcessHeldOffUnity)->Arg(cacheResident)->Arg(memoryBound);
BENCHMARK(BM_ProcessRamping)->Arg(cacheResident)->Arg(memoryBound);
BENCHMARK(BM_ProcessRampingFromZero)->Arg(cacheResident)->Arg(memoryBound);
BENCHMARK(BM_Bs2bCrossFeed)->Arg(cacheResident)->Arg(memoryBound);

}  // namespace

BENCHMARK_MAIN();
