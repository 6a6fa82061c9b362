// Drives a connected filter's automation with arbitrary calls: envelopes of any times,
// values and curves, flushes, values set and read, the panel's captures and changes,
// interleaved with rendering audio. Nothing may crash or leak, and while every value
// given lies inside its parameter's range, every rendered sample stays finite.
#include "effect/ParamTable.h"
#include "plugin/CrossFeedFilter.h"
#include "platform/hostext.h"
#include "platform/medparam.h"
#include "support/CrossFeedChain.h"
#include "support/WaveTypes.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace corvane;

namespace {

// Any 32-bit pattern as a float: NaNs, infinities and denormals included.
float AnyFloat(FuzzedDataProvider& input)
{
    const std::uint32_t bits = input.ConsumeIntegral<std::uint32_t>();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Mostly a valid slot, sometimes one past the table, sometimes "all" or any number.
DWORD AnySlot(FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0: return 0xFFFFFFFF;
    case 1: return input.ConsumeIntegral<DWORD>();
    default: return input.ConsumeIntegralInRange<DWORD>(0, paramSlotCount);
    }
}

// Tracks whether every value handed to the filter so far was finite and inside the
// display range of the parameter it went to.
struct RangeWatch {
    bool allInRange = true;

    void Note(DWORD slot, float value)
    {
        if (slot == 0xFFFFFFFF) {
            for (DWORD each = 0; each < paramCount; ++each) Note(each, value);
            return;
        }
        if (slot >= paramCount) return;  // refused, or the spare row that nothing renders from
        const MP_PARAMINFO& info = ParamTableRow(slot).info;
        if (!std::isfinite(value) || value < info.mpdMinValue || value > info.mpdMaxValue) allInRange = false;
    }
};

struct Session {
    Session() : params(Query<IMediaParams>(IID_IMediaParams)), panel(Query<IParamUiCallback>(IID_IParamUiCallback))
    {
        if (chain.ConnectInput(WaveType(2)) != S_OK || chain.ConnectOutput(nullptr) != S_OK) __builtin_trap();
        if (chain.Run() != S_OK) __builtin_trap();
    }

    ~Session()
    {
        panel->Release();
        params->Release();
    }

    template <typename T>
    T* Query(REFIID iid)
    {
        void* answer = nullptr;
        if (chain.FilterInterface()->QueryInterface(iid, &answer) != S_OK) __builtin_trap();
        return static_cast<T*>(answer);
    }

    CrossFeedChain chain;
    IMediaParams* params;
    IParamUiCallback* panel;
};

void AddEnvelope(Session& session, RangeWatch& watch, FuzzedDataProvider& input)
{
    const DWORD slot = AnySlot(input);
    const DWORD count = input.ConsumeIntegralInRange<DWORD>(0, 6);
    std::vector<MP_ENVELOPE_SEGMENT> segments(count);
    for (MP_ENVELOPE_SEGMENT& segment : segments) {
        segment.rtStart = input.ConsumeBool() ? input.ConsumeIntegral<REFERENCE_TIME>()
                                              : input.ConsumeIntegralInRange<REFERENCE_TIME>(-1000000, 20000000);
        // Near the start (wrapping around at the ends of the range), or anywhere.
        const auto near = static_cast<std::uint64_t>(segment.rtStart) +
                          static_cast<std::uint64_t>(input.ConsumeIntegralInRange<REFERENCE_TIME>(-1000, 5000000));
        segment.rtEnd =
            input.ConsumeBool() ? input.ConsumeIntegral<REFERENCE_TIME>() : static_cast<REFERENCE_TIME>(near);
        segment.valStart = input.ConsumeBool() ? AnyFloat(input) : input.ConsumeFloatingPointInRange(0.0f, 1.0f);
        segment.valEnd = input.ConsumeBool() ? AnyFloat(input) : input.ConsumeFloatingPointInRange(0.0f, 1.0f);
        segment.iCurve = static_cast<MP_CURVE_TYPE>(input.ConsumeBool() ? input.ConsumeIntegral<int>()
                                                                        : 1 << input.ConsumeIntegralInRange(0, 4));
        segment.flags = input.ConsumeBool() ? input.ConsumeIntegral<MP_FLAGS>() : MPF_ENVLP_STANDARD;
    }
    const bool nullSegments = count > 0 && input.ConsumeIntegralInRange(0, 15) == 0;
    if (nullSegments) {
        session.params->AddEnvelope(slot, count, nullptr);
        return;
    }
    if (session.params->AddEnvelope(slot, count, segments.data()) != S_OK) return;
    for (const MP_ENVELOPE_SEGMENT& segment : segments) {
        watch.Note(slot, segment.valStart);
        watch.Note(slot, segment.valEnd);
    }
}

void PanelCall(Session& session, RangeWatch& watch, FuzzedDataProvider& input)
{
    const DWORD count = input.ConsumeIntegralInRange<DWORD>(0, 8);
    std::vector<DWORD> indices(count);
    std::vector<float> values(count);
    for (DWORD i = 0; i < count; ++i) {
        indices[i] = AnySlot(input);
        values[i] = input.ConsumeBool() ? AnyFloat(input) : input.ConsumeFloatingPointInRange(0.0f, 1.0f);
    }
    DWORD* indexList = count > 0 || input.ConsumeBool() ? indices.data() : nullptr;
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0: session.panel->OnCaptureBegin(indexList, count); break;
    case 1:
        // Values are applied in order up to the first index refused; those before it stay.
        session.panel->OnValuesChanged(indexList, count, values.data());
        for (DWORD i = 0; i < count && indices[i] < paramSlotCount; ++i) watch.Note(indices[i], values[i]);
        break;
    default: session.panel->OnCaptureEnd(indexList, count); break;
    }
}

// Renders one buffer of finite audio and checks it while the values stay in range.
void Render(Session& session, const RangeWatch& watch, FuzzedDataProvider& input)
{
    const std::size_t frames = input.ConsumeIntegralInRange<std::size_t>(0, 2048);
    std::vector<float> audio(2 * frames);
    for (float& sample : audio) sample = input.ConsumeFloatingPointInRange(-1.0f, 1.0f);
    REFERENCE_TIME start = input.ConsumeIntegralInRange<REFERENCE_TIME>(-10000000, 100000000);
    session.chain.Push(audio, input.ConsumeBool() ? &start : nullptr, input.ConsumeBool());
    if (watch.allInRange) {
        for (float sample : session.chain.sink->audio) {
            if (!std::isfinite(sample)) __builtin_trap();
        }
    }
    session.chain.sink->audio.clear();
    session.chain.sink->samples.clear();
    session.chain.sink->events.clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CoInitialize(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    Session session;
    RangeWatch watch;
    for (int step = 0; step < 64 && input.remaining_bytes() > 0; ++step) {
        switch (input.ConsumeIntegralInRange(0, 6)) {
        case 0: AddEnvelope(session, watch, input); break;
        case 1:
            session.params->FlushEnvelope(AnySlot(input), input.ConsumeIntegral<REFERENCE_TIME>(),
                                          input.ConsumeIntegral<REFERENCE_TIME>());
            break;
        case 2: {
            const DWORD slot = AnySlot(input);
            const float value = input.ConsumeBool() ? AnyFloat(input) : input.ConsumeFloatingPointInRange(0.0f, 1.0f);
            if (session.params->SetParam(slot, value) == S_OK) watch.Note(slot, value);
            break;
        }
        case 3: {
            MP_DATA value = 0.0f;
            session.params->GetParam(AnySlot(input), input.ConsumeBool() ? &value : nullptr);
            break;
        }
        case 4: PanelCall(session, watch, input); break;
        default: Render(session, watch, input); break;
        }
    }
    return 0;
}
