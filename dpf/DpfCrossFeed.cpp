// The DPF binding: parameters described from the table, values kept in atomics and
// taken by run() once per block; the effect glides to changed values.
#include "dpf/DpfCrossFeed.h"

#include "effect/ParamDescriptor.h"

#include <algorithm>
#include <cmath>

namespace corvane {

#ifndef CORVANE_DPF_VERSION_MAJOR
#error "CORVANE_DPF_VERSION_MAJOR, _MINOR and _MICRO must be given (the build passes them)"
#endif

// The base is told of paramCount parameters, no programs and no states. The effect starts at the
// rate getSampleRate() reports now, and sampleRateChanged rebuilds it later. Each value starts at
// its row's neutral value, the same default that initParameter reports, so getParameterValue has
// an answer before the host sets anything.
DpfCrossFeed::DpfCrossFeed() : Plugin(paramCount, 0, 0), effect(PlanarCrossFeed::WholeRate(getSampleRate()))
{
    for (std::uint32_t index = 0; index < paramCount; ++index)
        values[index].store(ParamTableRow(index).info.mpdNeutralValue, std::memory_order_relaxed);
}

const char* DpfCrossFeed::getLabel() const { return "corvane"; }

const char* DpfCrossFeed::getDescription() const
{
    return "Stereo cross-feed: a gain per input channel and an adjustable share of each input fed into the "
           "other output.";
}

const char* DpfCrossFeed::getMaker() const { return CORVANE_DPF_MAKER; }

const char* DpfCrossFeed::getHomePage() const { return CORVANE_DPF_URI; }

const char* DpfCrossFeed::getLicense() const { return "Proprietary"; }

uint32_t DpfCrossFeed::getVersion() const
{
    return d_version(CORVANE_DPF_VERSION_MAJOR, CORVANE_DPF_VERSION_MINOR, CORVANE_DPF_VERSION_MICRO);
}

int64_t DpfCrossFeed::getUniqueId() const { return d_cconst('C', 'r', 'v', 'n'); }

// Only the port's group is set here. The base call then fills in the rest of the port as DPF's
// default does.
void DpfCrossFeed::initAudioPort(bool input, uint32_t index, DISTRHO::AudioPort& port)
{
    port.groupId = DISTRHO::kPortGroupStereo;
    Plugin::initAudioPort(input, index, port);
}

// DPF calls this once per index below paramCount, so ParamTableRow is always given a valid index.
void DpfCrossFeed::initParameter(uint32_t index, DISTRHO::Parameter& parameter)
{
    const ParamDescriptor& row = ParamTableRow(index);
    const MP_PARAMINFO& info = row.info;
    if (index == paramBypass) {
        // DPF names the host's bypass parameter itself ("Bypass", 1 bypassing): that
        // is what this parameter's display value means, whatever its label says.
        parameter.initDesignation(DISTRHO::kParameterDesignationBypass);
    } else {
        parameter.hints = DISTRHO::kParameterIsAutomatable;
        if (info.mpType == MPT_BOOL) parameter.hints |= DISTRHO::kParameterIsBoolean | DISTRHO::kParameterIsInteger;
        const std::string label = AsciiLabel(row);
        parameter.name = label.c_str();
        parameter.shortName = label.c_str();
        parameter.symbol = SymbolOfLabel(label).c_str();
        parameter.unit = AsciiText(info.szUnitText, std::size(info.szUnitText)).c_str();
        if (row.description != nullptr) parameter.description = row.description;
    }
    // The table's range and default are applied after the branch, so they also overwrite whatever
    // initDesignation gave the bypass parameter.
    parameter.ranges.min = info.mpdMinValue;
    parameter.ranges.max = info.mpdMaxValue;
    parameter.ranges.def = info.mpdNeutralValue;
}

float DpfCrossFeed::getParameterValue(uint32_t index) const
{
    // An index past the table reads as 0 and does not touch the array.
    return index < paramCount ? values[index].load(std::memory_order_relaxed) : 0.0f;
}

void DpfCrossFeed::setParameterValue(uint32_t index, float value)
{
    // A NaN, or an index out of range, leaves the stored value as it was.
    if (index >= paramCount || std::isnan(value)) return;
    const MP_PARAMINFO& info = ParamTableRow(index).info;
    // Clamping to the row's own range means run() only ever sees values inside it. For example,
    // 1.5 sent to a parameter ranged 0 to 1 is stored as 1. Relaxed order is enough because each
    // value stands alone and no other data is published with it.
    values[index].store(std::clamp(value, info.mpdMinValue, info.mpdMaxValue), std::memory_order_relaxed);
}

// The constructor declares no states, so there is nothing here to store.
void DpfCrossFeed::setState(const char*, const char*) {}

void DpfCrossFeed::activate() { effect.Activate(); }

// A new effect holds the values of its first run, as after activation.
void DpfCrossFeed::sampleRateChanged(double newSampleRate)
{
    effect = PlanarCrossFeed(PlanarCrossFeed::WholeRate(newSampleRate));
}

void DpfCrossFeed::run(const float** inputs, float** outputs, uint32_t frames)
{
    // The values are copied once at the top of the block. The effect then sees one fixed set for
    // the whole block, even if setParameterValue lands partway through it. The stack array keeps
    // this copy free of allocation.
    float display[paramCount];
    for (std::uint32_t index = 0; index < paramCount; ++index)
        display[index] = values[index].load(std::memory_order_relaxed);
    effect.TakeDisplayValues(display);
    // The first two channels each way are used, which matches the stereo ports.
    effect.Render(inputs[0], inputs[1], outputs[0], outputs[1], frames);
}

}  // namespace corvane
