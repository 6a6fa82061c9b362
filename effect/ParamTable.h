// The constant table of the effect's parameters, shared by every automation object
// and every binding.
#pragma once

#include "effect/ParamDescriptor.h"

namespace corvane {

// Index of each row of the table, in order: the parameters described to the host,
// then the spare row, which values may be read from and written to but that is never
// described. A parameter is added by a name here, before the spare row, and its row.
enum ParamIndex : DWORD {
    paramBypass,  // labelled "Enabled"; above 0.5 the audio passes unchanged
    paramGainR,
    paramGainL,
    paramPanR,
    paramPanL,
    paramXGain,  // panel link of the two gains
    paramXPan,   // panel link of the two pans
    paramSpare,
};

// Parameters described to the host: the rows before the spare one.
constexpr DWORD paramCount = paramSpare;
// Rows of the table: the parameters and the spare row.
constexpr DWORD paramSlotCount = paramSpare + 1;

// A parameter table as the bindings read it: its rows in index order, the first
// `described` of them parameters that hosts are told about, then the spare rows,
// which hold a value but are never described. The last row is a spare row and
// answers for every index past the table. The bindings loop over a table rather
// than over the product's indices, so that a row added to it reaches every one.
class ParamTable {
public:
    constexpr ParamTable(const ParamDescriptor* rows, DWORD described, DWORD slots)
        : rows(rows), described(described), slots(slots)
    {
    }

    // The product's table: its parameters and the spare row.
    static const ParamTable& Product();

    DWORD Described() const { return described; }
    DWORD Slots() const { return slots; }
    // Row `index`; an index past the table yields the last (spare) row, so that a
    // wrong index can never read outside the table.
    const ParamDescriptor& Row(DWORD index) const { return rows[index < slots ? index : slots - 1]; }

private:
    const ParamDescriptor* rows;
    DWORD described;
    DWORD slots;
};

// Row `index` of the product's table (below paramSlotCount). An index past the
// table yields the all-zero spare row.
const ParamDescriptor& ParamTableRow(DWORD index);

}  // namespace corvane
