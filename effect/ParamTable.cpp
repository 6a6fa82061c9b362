// The constant parameter table: what the host is told about each parameter, its
// initial (neutral) display value and its internal range.
#include "effect/ParamTable.h"

namespace {

constexpr MP_CAPS offeredCurves =
    MP_CAPS_CURVE_JUMP | MP_CAPS_CURVE_LINEAR | MP_CAPS_CURVE_SQUARE | MP_CAPS_CURVE_INVSQUARE;

// Columns: type, curves, display min, max, neutral, unit, label; internal min, max; enumeration text.
const ParamDescriptor paramTable[paramSlotCount] = {
    {{MPT_BOOL, offeredCurves, 0.0f, 1.0f, 0.0f, PLATFORM_WIDE(""), PLATFORM_WIDE("Enabled")}, 0.0f, 1.0f, nullptr},
    {{MPT_FLOAT, offeredCurves, 0.0f, 20.0f, 10.0f, PLATFORM_WIDE("%"), PLATFORM_WIDE("GainR")}, 0.0f, 2.0f, nullptr},
    {{MPT_FLOAT, offeredCurves, 0.0f, 20.0f, 10.0f, PLATFORM_WIDE("%"), PLATFORM_WIDE("GainL")}, 0.0f, 2.0f, nullptr},
    {{MPT_FLOAT, offeredCurves, 0.0f, 50.0f, 40.0f, PLATFORM_WIDE("%"), PLATFORM_WIDE("PanR")}, 0.0f, 1.0f, nullptr},
    {{MPT_FLOAT, offeredCurves, 0.0f, 50.0f, 10.0f, PLATFORM_WIDE("%"), PLATFORM_WIDE("PanL")}, 0.0f, 1.0f, nullptr},
    {{MPT_BOOL, offeredCurves, 0.0f, 1.0f, 1.0f, PLATFORM_WIDE(""), PLATFORM_WIDE("XGain")}, 0.0f, 1.0f, nullptr},
    {{MPT_BOOL, offeredCurves, 0.0f, 1.0f, 1.0f, PLATFORM_WIDE(""), PLATFORM_WIDE("XPan")}, 0.0f, 1.0f, nullptr},
    // The spare row: every field zero. Its empty ranges make every value NaN.
    {},
};

}  // namespace

const ParamDescriptor& ParamTableRow(DWORD index)
{
    return paramTable[index < paramSlotCount ? index : paramSpare];
}
