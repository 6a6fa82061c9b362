// Throughput of the Linux plug-ins' renderer on a host's block of 1,024 frames:
// held values on separate buffers and in place, a whole run through the ports as a
// host makes it, values gliding all the time, and the earlier renderer that
// interleaved each piece, in one run; and each form of the planar held mix.
#include "effect/HeldMix.h"
#include "effect/PlanarCrossFeed.h"
#include "support/InterleavingCrossFeed.h"
#include "support/PluginControlCases.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace corvane;

namespace {

constexpr std::uint32_t rate = 44100;

// Audio between 0 and 0.25 on each channel; the output of a render in place is
// put back every 256 rounds, outside the timing, so it neither drains nor grows.
constexpr int refreshEvery = 256;

std::vector<float> Channel(std::uint32_t frames, std::uint32_t seed)
{
    std::vector<float> audio(frames);
    for (std::size_t i = 0; i < audio.size(); ++i)
        audio[i] = 0.25f * static_cast<float>((i * 7919 + seed) % 1000) / 1000.0f;
    return audio;
}

void CountFrames(benchmark::State& state, std::uint32_t frames)
{
    state.SetItemsProcessed(state.iterations() * frames);
}

// Held values, as every host's run starts; `inPlace` renders onto the inputs.
template <typename Renderer>
void RenderHeld(benchmark::State& state, bool inPlace)
{
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    const std::vector<float> left = Channel(frames, 1), right = Channel(frames, 2);
    std::vector<float> inLeft = left, inRight = right, outLeft(frames), outRight(frames);
    float* toLeft = inPlace ? inLeft.data() : outLeft.data();
    float* toRight = inPlace ? inRight.data() : outRight.data();
    Renderer renderer(rate);
    int round = 0;
    for (auto _ : state) {
        renderer.Render(inLeft.data(), inRight.data(), toLeft, toRight, frames);
        benchmark::ClobberMemory();
        if (inPlace && ++round == refreshEvery) {
            state.PauseTiming();
            inLeft = left;
            inRight = right;
            round = 0;
            state.ResumeTiming();
        }
    }
    CountFrames(state, frames);
}

void BM_PlanarRenderHeld(benchmark::State& state) { RenderHeld<PlanarCrossFeed>(state, false); }
void BM_PlanarRenderHeldInPlace(benchmark::State& state) { RenderHeld<PlanarCrossFeed>(state, true); }
void BM_InterleavingRenderHeld(benchmark::State& state) { RenderHeld<InterleavingCrossFeed>(state, false); }

// A whole run as a plug-in host makes it, the control ports read each time.
void BM_PlanarRunPortsHeld(benchmark::State& state)
{
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    std::vector<float> inLeft = Channel(frames, 1), inRight = Channel(frames, 2), outLeft(frames), outRight(frames);
    PortValues controls = defaultPortValues;
    float* ports[pluginPortCount] = {inLeft.data(), inRight.data(), outLeft.data(), outRight.data()};
    for (std::uint32_t i = 0; i < paramCount; ++i) ports[portFirstControl + i] = &controls[i];
    PlanarCrossFeed effect(rate);
    for (auto _ : state) {
        effect.RunPorts(ports, frames);
        benchmark::ClobberMemory();
    }
    CountFrames(state, frames);
}

// A pan that turns every block, so that a glide is always under way.
template <typename Renderer>
void RenderGliding(benchmark::State& state)
{
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    const std::vector<float> inLeft = Channel(frames, 1), inRight = Channel(frames, 2);
    std::vector<float> outLeft(frames), outRight(frames);
    Renderer renderer(rate);
    bool high = false;
    for (auto _ : state) {
        high = !high;
        renderer.GlideDisplayValue(paramPanL, high ? 30.0f : 10.0f);
        renderer.Render(inLeft.data(), inRight.data(), outLeft.data(), outRight.data(), frames);
        benchmark::ClobberMemory();
    }
    CountFrames(state, frames);
}

void BM_PlanarRenderGliding(benchmark::State& state) { RenderGliding<PlanarCrossFeed>(state); }
void BM_InterleavingRenderGliding(benchmark::State& state) { RenderGliding<InterleavingCrossFeed>(state); }

void MixPlanarForm(benchmark::State& state, PlanarHeldMixFunction mix)
{
    const auto frames = static_cast<std::int32_t>(state.range(0));
    const std::vector<float> inLeft = Channel(frames, 1), inRight = Channel(frames, 2);
    std::vector<float> outLeft(frames), outRight(frames);
    const HeldWeights weights = HeldWeights::Of(1.0f, 1.0f, 0.2f, 0.2f);
    for (auto _ : state) {
        mix(inLeft.data(), inRight.data(), outLeft.data(), outRight.data(), frames, weights);
        benchmark::ClobberMemory();
    }
    CountFrames(state, static_cast<std::uint32_t>(frames));
}

constexpr std::int64_t hostBlock = 1024;

}  // namespace

BENCHMARK(BM_PlanarRenderHeld)->Arg(hostBlock);
BENCHMARK(BM_PlanarRenderHeldInPlace)->Arg(hostBlock);
BENCHMARK(BM_InterleavingRenderHeld)->Arg(hostBlock);
BENCHMARK(BM_PlanarRunPortsHeld)->Arg(hostBlock);
BENCHMARK(BM_PlanarRenderGliding)->Arg(hostBlock);
BENCHMARK(BM_InterleavingRenderGliding)->Arg(hostBlock);

int main(int argc, char** argv)
{
    // One benchmark per form of the planar held mix this processor runs.
    PlanarHeldMixForm forms[4];
    const int count = AvailablePlanarHeldMixForms(forms);
    for (int f = 0; f < count; ++f)
        benchmark::RegisterBenchmark((std::string("BM_PlanarHeldMix_") + forms[f].name).c_str(), MixPlanarForm,
                                     forms[f].mix)
            ->Arg(hostBlock);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
