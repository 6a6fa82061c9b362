// The cross-feed: a gain per input channel, then each channel shared between the
// two outputs by its own pan; and the parameter values as settings data.
#include "plugin/CrossFeedProcessor.h"

#include "automation/ParamAutomation.h"
#include "effect/CrossFeedEffect.h"
#include "effect/ParamTable.h"
#include "effect/SettingsImage.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace corvane {

namespace {

bool IsFloatFormat(const WAVEFORMATEX* format)
{
    return format != nullptr && CrossFeedProcessor::RendersSampleKind(*format);
}

// The values and slopes at the start of the piece of the parameters the mix reads.
// The piece holds one motion per parameter of the product's table.
PieceParams PieceFrom(ParamAutomation& source)
{
    static_assert(sizeof(PieceParams::param) / sizeof(ParamMotion) == paramCount, "one motion per parameter");
    PieceParams piece;
    GatherMixMotions(ParamTable::Product(), source, piece.param);
    return piece;
}

}  // namespace

void GatherMixMotions(const ParamTable& table, ParamAutomation& source, ParamMotion* motions)
{
    for (DWORD index = 0; index < table.Described(); ++index) {
        if (!table.Row(index).reachesMix) continue;
        ParamEnvelope* envelope = source.Envelope(index);
        if (envelope == nullptr) continue;  // an automation object over a smaller table
        motions[index] = envelope->Motion();
    }
}

bool CrossFeedProcessor::RendersSampleKind(const WAVEFORMATEX& format)
{
    return format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && format.wBitsPerSample == 32;
}

CrossFeedProcessor::~CrossFeedProcessor() = default;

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

// Renders the piece with the effect, from the parameters' values and slopes at its
// start. A silent input stays silent.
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
    RenderCrossFeed(reinterpret_cast<const float*>(in), reinterpret_cast<float*>(out), frames, format.nChannels,
                    format.nSamplesPerSec, PieceFrom(*source));
    return S_OK;
}

HRESULT CrossFeedProcessor::CollectChangePoints(LONGLONG start, LONGLONG end, std::vector<LONGLONG>& points)
{
    ParamAutomation* source = ParamSource();
    if (source == nullptr) return E_UNEXPECTED;
    return source->CollectChangePoints(start, end, points);
}

HRESULT CrossFeedProcessor::SeekTo(LONGLONG position)
{
    ParamAutomation* source = ParamSource();
    if (source == nullptr) return E_UNEXPECTED;
    return source->UpdateAtSample(position);
}

int CrossFeedProcessor::SettingsSizeMax() { return static_cast<int>(SettingsImage::writtenBytes); }

HRESULT CrossFeedProcessor::WriteSettings(IStream* stream)
{
    if (stream == nullptr) return E_POINTER;
    float values[paramSlotCount] = {};
    if (ParamAutomation* source = ParamSource())
        for (DWORD slot = 0; slot < paramSlotCount; ++slot)
            source->GetParam(slot, &values[slot]);  // a slot it cannot report stays 0.0
    const SettingsImage image = SettingsImage::Of(values);
    ULONG written = 0;
    const HRESULT hr = stream->Write(image.Bytes(), SettingsImage::writtenBytes, &written);
    return SUCCEEDED(hr) && written == SettingsImage::writtenBytes ? S_OK : E_FAIL;
}

HRESULT CrossFeedProcessor::ReadSettings(IStream* stream) { return ReadSettings(stream, settingsVersion); }

HRESULT CrossFeedProcessor::ReadSettings(IStream* stream, int version)
{
    if (stream == nullptr) return E_POINTER;
    ParamAutomation* source = ParamSource();
    // The spare slot holds a NaN in every stream and loads like any other pair.
    return ReadSettingsData(stream, version, [source](const SettingsEntry& entry) {
        if (source != nullptr) source->SetParam(entry.param, entry.value);
    });
}

}  // namespace corvane
