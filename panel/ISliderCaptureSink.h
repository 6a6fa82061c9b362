// Told when the user presses and releases the mouse on a slider, before the slider
// itself reacts, so that an edit can be framed as one capture.
#pragma once

#include "platform/com.h"

namespace corvane {

// Called on the page's user-interface thread with the slider's control id, the
// mouse key flags and the cursor's position in the slider's client coordinates.
class ISliderCaptureSink {
public:
    virtual void OnSliderPressed(int controlId, UINT keyFlags, int x, int y) = 0;
    virtual void OnSliderReleased(int controlId, UINT keyFlags, int x, int y) = 0;

protected:
    ~ISliderCaptureSink() = default;
};

}  // namespace corvane
