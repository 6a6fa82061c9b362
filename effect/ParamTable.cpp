// The constant parameter table: what the host is told about each parameter, its
// initial (neutral) display value, its internal range, and what the bindings need.
#include "effect/ParamTable.h"

namespace corvane {

namespace {

constexpr MP_CAPS offeredCurves =
    MP_CAPS_CURVE_JUMP | MP_CAPS_CURVE_LINEAR | MP_CAPS_CURVE_SQUARE | MP_CAPS_CURVE_INVSQUARE;

// Columns: type, curves, display min, max, neutral, unit, label; internal min, max;
// enumeration text; description; whether the mix reads it; the unit plug-in ports
// state. The gains and pans show "%" to the automation interfaces, but their
// display values are positions on a scale (a gain of 10 is unity, 0 four times,
// 20 silence; a pan of 10 of 50 sends 20 %), so plug-in hosts are told no unit.
const ParamDescriptor paramTable[] = {
    {{MPT_BOOL, offeredCurves, 0.0f, 1.0f, 0.0f, PLATFORM_WIDE(""), PLATFORM_WIDE("Enabled")},
     0.0f,
     1.0f,
     nullptr,
     "Processing switch: from 0.5 up (1, the default) the cross-feed is applied; below 0.5 the "
     "audio passes through unchanged.",
     true,
     nullptr},
    {{MPT_FLOAT, offeredCurves, 0.0f, 20.0f, 10.0f, PLATFORM_WIDE("%"), PLATFORM_WIDE("GainR")},
     0.0f,
     2.0f,
     nullptr,
     "Gain of the right input: the factor is (2 - value/10) squared, 1 at 10, 4 at 0, silence at 20.",
     true,
     nullptr},
    {{MPT_FLOAT, offeredCurves, 0.0f, 20.0f, 10.0f, PLATFORM_WIDE("%"), PLATFORM_WIDE("GainL")},
     0.0f,
     2.0f,
     nullptr,
     "Gain of the left input: the factor is (2 - value/10) squared, 1 at 10, 4 at 0, silence at 20.",
     true,
     nullptr},
    {{MPT_FLOAT, offeredCurves, 0.0f, 50.0f, 40.0f, PLATFORM_WIDE("%"), PLATFORM_WIDE("PanR")},
     0.0f,
     1.0f,
     nullptr,
     "Place of the right input between the outputs: 0 sends it all left, 50 all right; "
     "at 40 it sends 20 % to the left output.",
     true,
     nullptr},
    {{MPT_FLOAT, offeredCurves, 0.0f, 50.0f, 10.0f, PLATFORM_WIDE("%"), PLATFORM_WIDE("PanL")},
     0.0f,
     1.0f,
     nullptr,
     "Place of the left input between the outputs: 0 keeps it all left, 50 sends it all "
     "right; at 10 it sends 20 % to the right output.",
     true,
     nullptr},
    {{MPT_BOOL, offeredCurves, 0.0f, 1.0f, 1.0f, PLATFORM_WIDE(""), PLATFORM_WIDE("XGain")},
     0.0f,
     1.0f,
     nullptr,
     "Link switch of the editor's two gain sliders; it does not change the audio.",
     false,
     nullptr},
    {{MPT_BOOL, offeredCurves, 0.0f, 1.0f, 1.0f, PLATFORM_WIDE(""), PLATFORM_WIDE("XPan")},
     0.0f,
     1.0f,
     nullptr,
     "Link switch of the editor's two pan sliders; it does not change the audio.",
     false,
     nullptr},
    // The spare row: every field zero. Its empty ranges make every value NaN.
    {},
};

static_assert(sizeof paramTable / sizeof paramTable[0] == paramSlotCount, "a row for every index, the spare row last");

constexpr ParamTable productTable(paramTable, paramCount, paramSlotCount);

}  // namespace

const ParamTable& ParamTable::Product() { return productTable; }

const ParamDescriptor& ParamTableRow(DWORD index) { return productTable.Row(index); }

}  // namespace corvane
