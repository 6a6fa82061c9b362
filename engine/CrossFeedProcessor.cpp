// The cross-feed: a gain per input channel, then each channel shared between the
// two outputs by its own pan; and the parameter values as settings data.
#include "engine/CrossFeedProcessor.h"

// GCC 12's straight-line vectorizer, pairing the left and right halves of a
// frame, drops the rounding of a double product to float when the float is
// widened again at once (float(x)·y computed as x·y). The law rounds there, so
// that pass is off in this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-tree-slp-vectorize")
#endif

#include "automation/ParamAutomation.h"
#include "engine/HeldMix.h"
#include "engine/ParamTable.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The held mix rounds exactly as the frame-by-frame law only where float and
// double arithmetic is carried out at its own width. On x87 code (32-bit builds
// without SSE arithmetic) intermediate results keep extended precision for as
// long as the compiler leaves them in registers, so there the law runs alone.
constexpr bool heldMixMatchesLaw = FLT_EVAL_METHOD == 0;

constexpr DWORD settingsSlots = paramSlotCount;

bool IsFloatFormat(const WAVEFORMATEX* format)
{
    return format != nullptr && format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
}

// A running weight: its value at the start of the piece, the amount it moves per
// frame, and how that amount changes per frame.
struct Ramp {
    double increment = 0.0;
    double step = 0.0;
};

// The per-frame movement of a parameter for this piece. The envelope's slopes are
// per sample; they are divided by the sample rate once more (r = 1/rate), so a
// weight keeps its start value unless it is close to 0. A parameter without valid
// slopes, and a rate of 0, give a ramp of 0.
Ramp RampOf(ParamEnvelope* envelope, double r)
{
    double slope = 0.0;
    double slopeStep = 0.0;
    envelope->GetSlopes(&slope, &slopeStep);
    Ramp ramp;
    ramp.increment = slope * r;
    ramp.step = slopeStep * r * r;
    return ramp;
}

// The float next to a finite positive `magnitude`, one step down (-1) or up (+1):
// positive floats are ordered as their bit patterns are. Above the largest
// float it is infinity.
float Neighbour(float magnitude, int step)
{
    std::uint32_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    bits = static_cast<std::uint32_t>(static_cast<std::int64_t>(bits) + step);
    float next;
    std::memcpy(&next, &bits, sizeof next);
    return next;
}

// True when a weight provably keeps its exact value through a piece of `frames`
// frames although its ramp moves it (w = float(w ∓ increment), increment += step,
// after every frame). Over the piece the increment never exceeds the reach below
// (the factor covers the rounding of up to 2^31 additions); a move of at most a
// quarter of the spacing to the nearest neighbouring float, taken in double and
// rounded to float, cannot reach the half-way point and lands on the weight
// again. A weight of +0 holds only while nothing moves it and no -0 turns up;
// infinities and NaNs are left to the frame-by-frame loop.
bool HoldsThroughPiece(float weight, const Ramp& ramp, LONG frames)
{
    if (weight == 0.0f) {
        const auto positiveZero = [](double x) { return x == 0.0 && !std::signbit(x); };
        return !std::signbit(weight) && positiveZero(ramp.increment) && positiveZero(ramp.step);
    }
    if (!std::isfinite(weight)) return false;
    const float magnitude = std::fabs(weight);
    const float below = magnitude - Neighbour(magnitude, -1);
    const float above = Neighbour(magnitude, +1) - magnitude;
    const double gap = std::min(below, above);
    const double reach =
        (std::fabs(ramp.increment) + static_cast<double>(frames) * std::fabs(ramp.step)) * (1.0 + 0x1p-20);
    return reach <= gap / 4.0;
}

HRESULT WriteField(IStream* stream, const void* field)
{
    ULONG written = 0;
    const HRESULT hr = stream->Write(field, 4, &written);
    return SUCCEEDED(hr) && written == 4 ? S_OK : E_FAIL;
}

HRESULT ReadField(IStream* stream, void* field)
{
    ULONG read = 0;
    const HRESULT hr = stream->Read(field, 4, &read);
    return SUCCEEDED(hr) && read == 4 ? S_OK : E_FAIL;
}

} // namespace

CrossFeedProcessor::CrossFeedProcessor(HRESULT*) {}

CrossFeedProcessor::~CrossFeedProcessor() = default;

HRESULT CrossFeedProcessor::Init()
{
    return S_OK;
}

HRESULT CrossFeedProcessor::CheckInputFormat(const WAVEFORMATEX* format)
{
    return IsFloatFormat(format) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CrossFeedProcessor::CheckOutputFormat(const WAVEFORMATEX* format)
{
    return IsFloatFormat(format) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CrossFeedProcessor::CheckFormatPair(const WAVEFORMATEX* input, const WAVEFORMATEX* output)
{
    return IsFloatFormat(input) && IsFloatFormat(output) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CrossFeedProcessor::AdjustOutputFormat(WAVEFORMATEX*)
{
    return S_OK;
}

HRESULT CrossFeedProcessor::StartStreaming()
{
    return S_OK;
}

HRESULT CrossFeedProcessor::StopStreaming()
{
    return S_OK;
}

// For each frame (L, R) of interleaved float stereo, with the gains gL, gR and the
// shares sL (left input sent right) and sR (right input sent left):
//
//     tL = gL·L·gL                    tR = gR·R·gR            (rounded to float)
//     left  out = (1 − sL)·tL + sR·tR
//     right out = (1 − sR)·tR + sL·tL                         (mixed in double)
//
// where gL = 2 − GainL, gR = 2 − GainR, sL = PanL, sR = 1 − PanR. The weights are
// floats that move by their ramps after every frame (rounded to float each time).
// Both samples of a frame are read before either is written, so in place is exact.
HRESULT CrossFeedProcessor::Process(LONGLONG, SampleWindow* input, SampleWindow* output)
{
    if (input == nullptr) return S_FALSE;
    if (output == nullptr) return E_POINTER;
    if (input->IsSilent()) {
        output->MarkSilent(TRUE);
        return S_OK;
    }
    ParamAutomation* source = ParamSource();
    if (source == nullptr) return E_UNEXPECTED;

    BYTE* const in = input->Data();
    BYTE* const out = output->Data();
    const LONG frames = input->frameCount;
    if (frames <= 0) return S_OK;
    if (in == nullptr || out == nullptr) return E_POINTER;

    const WAVEFORMATEX& format = *InputFormat();
    if (source->Envelope(paramBypass)->CurrentValue() > 0.5f || format.nChannels < 2) {
        if (in != out) std::memmove(out, in, static_cast<std::size_t>(frames) * format.nBlockAlign);
        return S_OK;
    }

    float gR = 2.0f - source->Envelope(paramGainR)->CurrentValue();
    float gL = 2.0f - source->Envelope(paramGainL)->CurrentValue();
    float sR = 1.0f - source->Envelope(paramPanR)->CurrentValue();
    float sL = source->Envelope(paramPanL)->CurrentValue();

    const double r = format.nSamplesPerSec != 0 ? 1.0 / format.nSamplesPerSec : 0.0;
    Ramp rampGR = RampOf(source->Envelope(paramGainR), r);
    Ramp rampGL = RampOf(source->Envelope(paramGainL), r);
    Ramp rampSR = RampOf(source->Envelope(paramPanR), r);
    Ramp rampSL = RampOf(source->Envelope(paramPanL), r);

    const float* src = reinterpret_cast<const float*>(in);
    float* dst = reinterpret_cast<float*>(out);
    // Away from 0 a weight's per-frame steps are far below its float spacing, so
    // the usual piece has four weights that hold: it gets the same bits from the
    // held mix. Anything else goes frame by frame.
    if (heldMixMatchesLaw && HoldsThroughPiece(gR, rampGR, frames) && HoldsThroughPiece(gL, rampGL, frames) &&
        HoldsThroughPiece(sR, rampSR, frames) && HoldsThroughPiece(sL, rampSL, frames)) {
        MixHeld(src, dst, frames, HeldWeights::Of(gL, gR, sL, sR));
        return S_OK;
    }
    for (LONG k = 0; k < frames; ++k) {
        const float left = src[2 * k];
        const float right = src[2 * k + 1];
        const float tL = static_cast<float>(static_cast<double>(gL) * left * gL);
        const float tR = static_cast<float>(static_cast<double>(gR) * right * gR);
        dst[2 * k] = static_cast<float>((1.0 - sL) * tL + static_cast<double>(sR) * tR);
        dst[2 * k + 1] = static_cast<float>((1.0 - sR) * tR + static_cast<double>(sL) * tL);

        // Each weight moves the way its mapping goes: the gains and sR fall as
        // their parameters rise, sL rises with PanL.
        gR = static_cast<float>(gR - rampGR.increment);
        gL = static_cast<float>(gL - rampGL.increment);
        sR = static_cast<float>(sR - rampSR.increment);
        sL = static_cast<float>(sL + rampSL.increment);
        rampGR.increment += rampGR.step;
        rampGL.increment += rampGL.step;
        rampSR.increment += rampSR.step;
        rampSL.increment += rampSL.step;
    }
    return S_OK;
}

int CrossFeedProcessor::SettingsSizeMax()
{
    return 4 + static_cast<int>(settingsSlots) * 8;
}

HRESULT CrossFeedProcessor::WriteSettings(IStream* stream)
{
    if (stream == nullptr) return E_POINTER;
    const DWORD count = settingsSlots;
    if (FAILED(WriteField(stream, &count))) return E_FAIL;
    ParamAutomation* source = ParamSource();
    for (DWORD slot = 0; slot < settingsSlots; ++slot) {
        MP_DATA value = 0.0f;
        if (source != nullptr) source->GetParam(slot, &value);  // a slot it cannot report stays 0.0
        if (FAILED(WriteField(stream, &slot)) || FAILED(WriteField(stream, &value))) return E_FAIL;
    }
    return S_OK;
}

HRESULT CrossFeedProcessor::ReadSettings(IStream* stream)
{
    if (stream == nullptr) return E_POINTER;
    DWORD count = 0;
    if (FAILED(ReadField(stream, &count))) return E_FAIL;
    ParamAutomation* source = ParamSource();
    for (DWORD i = 0; i < count; ++i) {
        DWORD slot = 0;
        MP_DATA value = 0.0f;
        if (FAILED(ReadField(stream, &slot)) || FAILED(ReadField(stream, &value))) return E_FAIL;
        // A parameter that is not a finite number makes the stream malformed; the
        // spare slot holds a NaN in every stream and loads like any other pair.
        if (slot < paramCount && !std::isfinite(value)) return E_FAIL;
        if (source != nullptr) source->SetParam(slot, value);  // a slot it refuses is skipped
    }
    return S_OK;
}
