// The automation text parser: segments from good files, the first error with its line.
#include "host/AutomationFile.h"

#include <gtest/gtest.h>

namespace {

ParamCatalog Catalog()
{
    std::vector<ParamDescription> params(3);
    params[0].index = 0;
    params[0].label = "Enabled";
    params[1].index = 2;
    params[1].label = "GainL";
    params[2].index = 4;
    params[2].label = "PanL";
    return ParamCatalog(params);
}

TEST(AutomationFile, ReadsSegmentsWithTimesInReferenceUnitsAndDisplayValues)
{
    const AutomationParse parsed = ParseAutomation("# parameter start end from to curve\r\n"
                                                   "\n"
                                                   "  panl 0.5 2.25 10 40 Linear   # comment\r\n"
                                                   "GainL 3 3 12.5 -1 jump\n"
                                                   "Enabled 0 0.0000001 0 1 invsquare",
                                                   Catalog());
    ASSERT_TRUE(parsed.ok) << parsed.error;
    ASSERT_EQ(parsed.segments.size(), 3u);

    const AutomationSegment& pan = parsed.segments[0];
    EXPECT_EQ(pan.param, 4u);
    EXPECT_EQ(pan.line, 3);
    EXPECT_EQ(pan.segment.rtStart, 5000000);   // 0.5 s x 10,000,000
    EXPECT_EQ(pan.segment.rtEnd, 22500000);    // 2.25 s
    EXPECT_EQ(pan.segment.valStart, 10.0f);
    EXPECT_EQ(pan.segment.valEnd, 40.0f);
    EXPECT_EQ(pan.segment.iCurve, MP_CURVE_LINEAR);
    EXPECT_EQ(pan.segment.flags, MPF_ENVLP_STANDARD);

    EXPECT_EQ(parsed.segments[1].param, 2u);
    EXPECT_EQ(parsed.segments[1].segment.rtStart, 30000000);
    EXPECT_EQ(parsed.segments[1].segment.valEnd, -1.0f);
    EXPECT_EQ(parsed.segments[1].segment.iCurve, MP_CURVE_JUMP);
    EXPECT_EQ(parsed.segments[2].segment.rtEnd, 1);  // 100 ns
    EXPECT_EQ(parsed.segments[2].segment.iCurve, MP_CURVE_INVSQUARE);
}

TEST(AutomationFile, KnowsEveryCurveByName)
{
    const struct {
        const char* name;
        MP_CURVE_TYPE curve;
    } cases[] = {{"jump", MP_CURVE_JUMP},     {"linear", MP_CURVE_LINEAR},       {"square", MP_CURVE_SQUARE},
                 {"INVSQUARE", MP_CURVE_INVSQUARE}, {"Sine", MP_CURVE_SINE}};
    for (const auto& c : cases) {
        MP_CURVE_TYPE curve = MP_CURVE_JUMP;
        EXPECT_TRUE(CurveByName(c.name, &curve)) << c.name;
        EXPECT_EQ(curve, c.curve) << c.name;
    }
    MP_CURVE_TYPE curve = MP_CURVE_JUMP;
    EXPECT_FALSE(CurveByName("sin", &curve));
}

TEST(AutomationFile, EmptyAndCommentOnlyTextsHaveNoSegments)
{
    for (const char* text : {"", "\n\n", "# nothing\n   # here\n"}) {
        const AutomationParse parsed = ParseAutomation(text, Catalog());
        EXPECT_TRUE(parsed.ok) << text;
        EXPECT_TRUE(parsed.segments.empty()) << text;
    }
}

TEST(AutomationFile, ReportsTheFirstErrorWithItsLineAndNoSegments)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"PanL 0 1 10 40", "line 1: expected 6 fields"},
        {"PanL 0 1 10 40 linear extra", "line 1: expected 6 fields"},
        {"PanL 0 1 10 40 linear\nVolume 0 1 1 2 linear", "line 2: unknown parameter 'Volume'"},
        {"PanL x 1 10 40 linear", "line 1: start time 'x' is not a time"},
        {"PanL -1 1 10 40 linear", "line 1: start time '-1' is not a time"},
        {"PanL 0 1e10 10 40 linear", "line 1: end time '1e10' is not a time"},
        {"PanL 0 nan 10 40 linear", "line 1: end time 'nan' is not a time"},
        {"PanL 2 1 10 40 linear", "line 1: the segment ends before it starts"},
        {"PanL 0 1 inf 40 linear", "line 1: start value 'inf' is not a number"},
        {"PanL 0 1 10 1e39 linear", "line 1: end value '1e39' is not a number"},
        {"PanL 0 1 10 40k linear", "line 1: end value '40k' is not a number"},
        {"\n\n# ok\nPanL 0 1 10 40 bendy", "line 4: unknown curve 'bendy'"},
    };
    for (const auto& c : cases) {
        const AutomationParse parsed = ParseAutomation(c.text, Catalog());
        EXPECT_FALSE(parsed.ok) << c.text;
        EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << c.text << " gave " << parsed.error;
        EXPECT_TRUE(parsed.segments.empty()) << c.text;
    }
}

TEST(AutomationFile, SurvivesBinaryText)
{
    // Sized by the array, so that the embedded NUL is kept and nothing past the end is read.
    const char bytes[] = "PanL\0 0 1\xff\xfe 2 3 linear\n\x01\x02";
    const std::string text(bytes, sizeof bytes - 1);
    const AutomationParse parsed = ParseAutomation(text, Catalog());
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.error.rfind("line 1:", 0), 0u) << parsed.error;
}

} // namespace
