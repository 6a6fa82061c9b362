// One row of the parameter table and the conversions between display and internal values.
#pragma once

#include "platform/medparam.h"

// The host-facing description of a parameter (copied out unchanged as the first
// 148 bytes) followed by the internal range the engine computes with.
struct ParamDescriptor {
    MP_PARAMINFO info;
    float internalMin;
    float internalMax;
    const WCHAR* enumText;  // comma-separated value names of an enumeration, or null
};

static_assert(offsetof(ParamDescriptor, info) == 0, "the description leads the row");

// Maps a display value (what hosts, the panel and the settings stream see) to the
// internal value. Switches give 1 from 0.5 up and 0 otherwise (NaN included);
// integer-like types round the linear result half up. No clamping: values outside
// the display range map linearly outside the internal range. Computed in double,
// returned rounded to float. Pure; callable from any thread.
float DisplayToInternal(const ParamDescriptor& descriptor, float display);

// Maps an internal value back to a display value: switches unchanged, every other
// type linearly, without rounding. Pure; callable from any thread.
float InternalToDisplay(const ParamDescriptor& descriptor, float internal);
