// A DirectShow filter that renders audio in place between one input and one output
// pin, through the processor it is given: the pins, the locks, the state changes,
// the format rules every in-place audio transform shares, and the streaming side.
#pragma once

#include "base/AudioProcessor.h"
#include "base/FilterBase.h"
#include "base/InPlaceInputPin.h"
#include "base/InPlaceOutputPin.h"
#include "base/InPlaceStream.h"

namespace corvane {

// The processor's recursive lock is the filter lock: the filter base, both pins,
// media-type changes, rendering and the settings hooks take it. The stream's
// streaming lock orders samples, end of stream, flushes, segments and Stop;
// InPlaceStream.h gives the order of the two. A derived filter adds its interfaces
// and its own format rules (CheckPinType).
class InPlaceTransformFilter : public FilterBase {
public:
    // Two pins: 0 the input "Input", 1 the output "Output".
    int PinCount() override;
    PinBase* PinAt(int index) override;

    // IMediaFilter. Control thread, filter lock held for the whole call. Stop first
    // waits for the sample in progress (the streaming lock); Pause and Run never wait
    // for it, and pass the end of stream an unconnected input owes downstream only
    // after giving up the filter lock.
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;

    // The format rules of one pin's type, the processor's verdict included; a type it
    // accepts has a format block that holds a whole WAVEFORMATEX. Control thread.
    virtual HRESULT CheckPinType(PIN_DIRECTION direction, const AM_MEDIA_TYPE* type) = 0;
    // Both types by CheckPinType, equal rates, no stereo input into a mono output,
    // then the processor's verdict on the pair.
    HRESULT CheckTypePair(const AM_MEDIA_TYPE* input, const AM_MEDIA_TYPE* output);
    // With the filter lock: stores the type's format for its direction, then tells
    // FormatStored. Nothing is stored for a refused type.
    HRESULT SetPinType(PIN_DIRECTION direction, const AM_MEDIA_TYPE* type);

    WAVEFORMATEX* InputFormat() { return processor.InputFormat(); }
    WAVEFORMATEX* OutputFormat() { return processor.OutputFormat(); }
    InPlaceInputPin& InputPin() { return inputPin; }
    InPlaceOutputPin& OutputPin() { return outputPin; }
    InPlaceStream& Stream() { return stream; }
    // The frame number of the next input sample.
    LONGLONG SamplePosition() const { return stream.Position(); }

protected:
    // A failure of a part is written into result (which the caller initialises).
    InPlaceTransformFilter(IUnknown* outer, REFCLSID classId, AudioProcessor& processor, HRESULT* result);

    // Called with the filter lock held after a pin's format has been stored.
    virtual void FormatStored(PIN_DIRECTION direction);

    // The WAVEFORMATEX at the start of a format block already checked to hold one.
    // Copied out, because a format block need not be aligned for the record.
    static WAVEFORMATEX WaveFormatOf(const AM_MEDIA_TYPE& type);

private:
    // Runs change under the filter lock, then passes on the ends of stream it owed.
    template <typename Change>
    HRESULT ChangeState(Change change);

    AudioProcessor& processor;
    InPlaceInputPin inputPin;
    InPlaceOutputPin outputPin;
    InPlaceStream stream;  // holds the position and the streaming lock
    // Guarded by the filter lock: how deep the state changes on this thread are
    // nested, and the ends of stream owed downstream when the outermost one ends.
    int stateChanges = 0;
    int endOfStreamsOwed = 0;
};

}  // namespace corvane
