// A test-only parameter table: the product's parameters, then one more,
// "Width", that reaches the mix, then the spare row. A row appended this way must
// reach every binding that loops over a table.
#pragma once

#include "effect/ParamTable.h"

#include <array>

namespace corvane {

constexpr DWORD widthIndex = paramCount;

inline const ParamTable& WiderParamTable()
{
    static const std::array<ParamDescriptor, paramSlotCount + 1> rows = [] {
        std::array<ParamDescriptor, paramSlotCount + 1> table = {};
        for (DWORD index = 0; index < paramCount; ++index) table[index] = ParamTableRow(index);
        table[widthIndex] = {{MPT_FLOAT, 0x0F, 0.0f, 100.0f, 50.0f, PLATFORM_WIDE("%"), PLATFORM_WIDE("Width")},
                             0.0f,
                             1.0f,
                             nullptr,
                             "Width of the stereo image.",
                             true,
                             "%"};
        return table;  // the last row stays the all-zero spare row
    }();
    static const ParamTable table(rows.data(), paramCount + 1, paramSlotCount + 1);
    return table;
}

}  // namespace corvane
