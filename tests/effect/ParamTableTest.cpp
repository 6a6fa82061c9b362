// The constant parameter table: what hosts are told about each parameter and
// where each one starts.
#include "effect/ParamTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace corvane;

namespace {

// Each wide character is cast to char on its own, so anything outside ASCII comes out truncated;
// the loop stops only at a NUL, so the text must be terminated.
std::string Narrow(const WCHAR* text)
{
    std::string out;
    for (; *text != 0; ++text) out.push_back(static_cast<char>(*text));
    return out;
}

// min, max and neutral are display values; internalInitial is what DisplayToInternal makes of
// neutral, e.g. PanR's 40 of [0, 50] onto [0, 1] gives 0.8.
struct RowCase {
    DWORD index;
    const char* label;
    const char* unit;
    MP_TYPE type;
    float min, max, neutral;
    float internalMin, internalMax;
    float internalInitial;
};

// The spare row is left out here and checked on its own below.
const RowCase rows[] = {
    {paramBypass, "Enabled", "", MPT_BOOL, 0, 1, 0, 0.0f, 1.0f, 0.0f},
    {paramGainR, "GainR", "%", MPT_FLOAT, 0, 20, 10, 0.0f, 2.0f, 1.0f},
    {paramGainL, "GainL", "%", MPT_FLOAT, 0, 20, 10, 0.0f, 2.0f, 1.0f},
    {paramPanR, "PanR", "%", MPT_FLOAT, 0, 50, 40, 0.0f, 1.0f, 0.8f},
    {paramPanL, "PanL", "%", MPT_FLOAT, 0, 50, 10, 0.0f, 1.0f, 0.2f},
    {paramXGain, "XGain", "", MPT_BOOL, 0, 1, 1, 0.0f, 1.0f, 1.0f},
    {paramXPan, "XPan", "", MPT_BOOL, 0, 1, 1, 0.0f, 1.0f, 1.0f},
};

// The count hosts are told, and the rows behind it: the one place they are written.
TEST(ParamTable, DescribesSevenParametersInEightRows)
{
    EXPECT_EQ(7u, paramCount);
    EXPECT_EQ(8u, paramSlotCount);
}

TEST(ParamTable, RowsCarryTheDescriptionsAndInitialValuesHostsSee)
{
    for (const RowCase& expected : rows) {
        SCOPED_TRACE(expected.label);
        const ParamDescriptor& row = ParamTableRow(expected.index);
        EXPECT_EQ(expected.label, Narrow(row.info.szLabel));
        EXPECT_EQ(expected.unit, Narrow(row.info.szUnitText));
        EXPECT_EQ(expected.type, row.info.mpType);
        // Jump, linear, square and inverse square are offered; sine is not.
        EXPECT_EQ(0x0Fu, row.info.mopCaps);
        EXPECT_EQ(expected.min, row.info.mpdMinValue);
        EXPECT_EQ(expected.max, row.info.mpdMaxValue);
        EXPECT_EQ(expected.neutral, row.info.mpdNeutralValue);
        EXPECT_EQ(expected.internalMin, row.internalMin);
        EXPECT_EQ(expected.internalMax, row.internalMax);
        EXPECT_EQ(nullptr, row.enumText);
        EXPECT_EQ(expected.internalInitial, DisplayToInternal(row, row.info.mpdNeutralValue));
    }
}

// With both internal ends at 0, the row's conversion divides zero by zero, which is why its start
// value is NaN.
TEST(ParamTable, SpareRowIsAllZeroAndStartsAsNotANumber)
{
    const ParamDescriptor& spare = ParamTableRow(paramSpare);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&spare.info);
    // ASSERT stops at the first nonzero byte, so a wrong row reports once rather than once per
    // byte.
    for (size_t i = 0; i < sizeof(MP_PARAMINFO); ++i) ASSERT_EQ(0, bytes[i]) << "byte " << i;
    EXPECT_EQ(0.0f, spare.internalMin);
    EXPECT_EQ(0.0f, spare.internalMax);
    EXPECT_EQ(nullptr, spare.enumText);
    EXPECT_TRUE(std::isnan(DisplayToInternal(spare, spare.info.mpdNeutralValue)));
}

// Any index from paramSlotCount up, the largest DWORD included, must give back the spare row's own
// address, not read past the table.
TEST(ParamTable, IndexPastTheTableReadsTheSpareRow)
{
    EXPECT_EQ(&ParamTableRow(paramSpare), &ParamTableRow(paramSlotCount));
    EXPECT_EQ(&ParamTableRow(paramSpare), &ParamTableRow(0xFFFFFFFFu));
}

TEST(ParamTable, TheProductsTableHoldsTheRowsByIndex)
{
    const ParamTable& table = ParamTable::Product();
    EXPECT_EQ(paramCount, table.Described());
    EXPECT_EQ(paramSlotCount, table.Slots());
    // The bound is inclusive, so the first index past the table is checked against the table's Row
    // too.
    for (DWORD index = 0; index <= paramSlotCount; ++index)
        EXPECT_EQ(&ParamTableRow(index), &table.Row(index)) << index;
}

TEST(ParamTable, RowsSayWhatTheBindingsNeed)
{
    const struct {
        DWORD index;
        const char* label;
        bool reachesMix;
    } cases[] = {
        {paramBypass, "Enabled", true}, {paramGainR, "GainR", true}, {paramGainL, "GainL", true},
        {paramPanR, "PanR", true},      {paramPanL, "PanL", true},   {paramXGain, "XGain", false},
        {paramXPan, "XPan", false},     {paramSpare, "", false},
    };
    // The spare row is in these cases, so its empty label and missing description are checked
    // along with the described ones.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const ParamDescriptor& row = ParamTableRow(c.index);
        EXPECT_EQ(c.label, AsciiLabel(row));
        EXPECT_EQ(c.reachesMix, row.reachesMix);
        // Every parameter is described to the plug-in hosts; the spare row is not.
        EXPECT_EQ(c.index < paramCount, row.description != nullptr && row.description[0] != 0);
    }
}

TEST(AsciiText, KeepsAsciiAndMarksEverythingElse)
{
    // The accented letter is outside ASCII and must come out as '?'.
    const WCHAR accented[] = PLATFORM_WIDE("Gain\u00e9");
    // With no NUL in it, only the capacity of 4 stops the read; "GainR" with capacity 3 shows the
    // capacity also cuts a terminated text.
    const WCHAR full[4] = {'G', 'a', 'i', 'n'};  // no NUL within its capacity
    const struct {
        const WCHAR* text;
        std::size_t capacity;
        const char* expected;
    } cases[] = {
        {PLATFORM_WIDE("GainR"), 32, "GainR"}, {accented, 32, "Gain?"},     {full, 4, "Gain"},
        {PLATFORM_WIDE("GainR"), 3, "Gai"},    {PLATFORM_WIDE(""), 32, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, AsciiText(c.text, c.capacity)) << c.expected;
}

TEST(ParamTable, DescriptionIsTheFirst148BytesOfARow)
{
    // The description's size is fixed at 148 bytes, so a change to MP_PARAMINFO breaks this first.
    EXPECT_EQ(148u, sizeof(MP_PARAMINFO));
    const ParamDescriptor& row = ParamTableRow(paramPanL);
    // info sits at offset 0 of the row, so the row's first 148 bytes are the description itself
    // and the row's address is also the description's address.
    EXPECT_EQ(0, std::memcmp(&row, &row.info, sizeof(MP_PARAMINFO)));
    EXPECT_EQ(static_cast<const void*>(&row), static_cast<const void*>(&row.info));
}

}  // namespace
