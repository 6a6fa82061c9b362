// The cross-feed: a gain per input channel, then each channel shared between the
// two outputs by its own pan; and the parameter values as settings data.
#pragma once

#include "base/AudioProcessor.h"
#include "effect/CrossFeedEffect.h"
#include "effect/ParamTable.h"

namespace corvane {

class ParamAutomation;

// Keeps no state of its own: every working value of Process lives for one call,
// and the parameters live in the automation object.
class CrossFeedProcessor : public AudioProcessor {
public:
    // The one sample kind the mix renders: 32-bit IEEE float (tag 3). The filter's
    // format rules and the checks below both ask it.
    static bool RendersSampleKind(const WAVEFORMATEX& format);

    // Only the kind RendersSampleKind names is processed; anything else is
    // VFW_E_TYPE_NOT_ACCEPTED. Channels, sizes and rates are the filter's tests.
    HRESULT CheckInputFormat(const WAVEFORMATEX* format) override;
    HRESULT CheckOutputFormat(const WAVEFORMATEX* format) override;
    HRESULT CheckFormatPair(const WAVEFORMATEX* input, const WAVEFORMATEX* output) override;
    // Streaming thread, with the filter lock held by the caller; takes no lock of
    // its own and allocates nothing. Reads the parameters once, at the start.
    HRESULT Process(LONGLONG position, SampleWindow* input, SampleWindow* output) override;
    // The count and one (slot, display value) pair per slot of the table.
    int SettingsSizeMax() override;
    // Reads the count and the pairs of data in the format this build writes and sets
    // each value through SetParam; pairs read before a failure stay applied. E_FAIL
    // for a failed or short read, and for a value of one of the described parameters
    // that is not a finite number.
    HRESULT ReadSettings(IStream* stream) override;
    // The same for data of format `version`, whose slots map to the table's rows as
    // that version placed them.
    HRESULT ReadSettings(IStream* stream, int version);
    // Writes the slot count and a pair for every slot, in order, from GetParam (0.0 where it
    // fails). E_FAIL for a failed or short write.
    HRESULT WriteSettings(IStream* stream) override;
    // The automation's change points and its envelopes evaluated at a frame;
    // E_UNEXPECTED without an automation object.
    HRESULT CollectChangePoints(LONGLONG start, LONGLONG end, std::vector<LONGLONG>& points) override;
    HRESULT SeekTo(LONGLONG position) override;

    // The automation object the processor reads its parameters from; the filter
    // sets it after creating the automation object, and owns and releases it.
    void SetParamSource(ParamAutomation* source) { paramSource = source; }
    ParamAutomation* ParamSource() const { return paramSource; }

    virtual ~CrossFeedProcessor();

private:
    ParamAutomation* paramSource = nullptr;
};

// The values and slopes now (ParamEnvelope::Motion) of every parameter of `table` whose row reaches the
// mix, read from its envelope in `source`, into motions[index]; `motions` has room
// for the table's described parameters, and the entries of the other rows stay as
// they are. The processor gathers the product's table into each piece; a row added
// to the table reaches the mix wherever it stands. Streaming thread: takes no lock
// of its own and allocates nothing.
void GatherMixMotions(const ParamTable& table, ParamAutomation& source, ParamMotion* motions);

}  // namespace corvane
