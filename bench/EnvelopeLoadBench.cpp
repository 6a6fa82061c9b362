// Cost of loading automation: 1,000,000 contiguous segments into one parameter's
// envelope through AddEnvelope, in one call and in 1,000 calls of 1,000 in time
// order, as a host sends a long automation file.
#include "automation/ParamAutomation.h"
#include "effect/ParamTable.h"
#include "support/FakeAutomationOwner.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace corvane;

namespace {

constexpr int totalSegments = 1000000;
constexpr REFERENCE_TIME segmentLength = 100000;  // 10 ms

// Linear segments of 10 ms end to end, rising and falling across PanL's range.
std::vector<MP_ENVELOPE_SEGMENT> Segments()
{
    std::vector<MP_ENVELOPE_SEGMENT> segments;
    segments.reserve(totalSegments);
    for (int j = 0; j < totalSegments; ++j) {
        const bool rising = j % 2 == 0;
        segments.push_back(MP_ENVELOPE_SEGMENT{j * segmentLength, (j + 1) * segmentLength, rising ? 5.0f : 45.0f,
                                               rising ? 45.0f : 5.0f, MP_CURVE_LINEAR, 0});
    }
    return segments;
}

// Loads every segment into a fresh envelope in calls of `perCall`; the owner's
// creation and destruction stay outside the timing.
void LoadInCalls(benchmark::State& state, int perCall)
{
    std::vector<MP_ENVELOPE_SEGMENT> segments = Segments();
    for (auto _ : state) {
        state.PauseTiming();
        auto owner = std::make_unique<FakeAutomationOwner>();
        ParamAutomation* automation = owner->ParamSource();
        state.ResumeTiming();
        for (int first = 0; first < totalSegments; first += perCall) {
            if (FAILED(automation->AddEnvelope(paramPanL, static_cast<DWORD>(perCall), &segments[first])))
                return state.SkipWithError("AddEnvelope failed");
        }
        state.PauseTiming();
        if (automation->Envelope(paramPanL)->SegmentCount() != totalSegments)
            return state.SkipWithError("segments went missing");
        owner.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * totalSegments);
}

void BM_AddEnvelopeOneCall(benchmark::State& state) { LoadInCalls(state, totalSegments); }
void BM_AddEnvelopeThousandCalls(benchmark::State& state) { LoadInCalls(state, 1000); }

BENCHMARK(BM_AddEnvelopeOneCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddEnvelopeThousandCalls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
