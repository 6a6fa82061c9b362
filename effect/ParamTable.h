// The constant table of the effect's parameters, shared by every automation object.
#pragma once

#include "effect/ParamDescriptor.h"

// Parameters described to the host.
constexpr DWORD paramCount = 7;
// Rows of the table: the parameters plus one spare row that values may be read
// from and written to but that is never described to the host.
constexpr DWORD paramSlotCount = 8;

// Index of each parameter in the table.
enum ParamIndex : DWORD {
    paramBypass = 0,  // labelled "Enabled"; above 0.5 the audio passes unchanged
    paramGainR = 1,
    paramGainL = 2,
    paramPanR = 3,
    paramPanL = 4,
    paramXGain = 5,    // panel link of the two gains
    paramXPan = 6,     // panel link of the two pans
    paramSpare = 7,
};

// Row `index` of the table (0 to 7). An index past the table yields the all-zero
// spare row, so that a wrong index can never read outside the table.
const ParamDescriptor& ParamTableRow(DWORD index);
