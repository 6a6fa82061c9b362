// Finding a filter's pins the way a graph does: through EnumPins.
#pragma once

#include "platform/dshow.h"

namespace corvane {

// The filter's first pin in `direction`, counted for the caller, or null.
IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION direction);

}  // namespace corvane
