// The automation text parser: segments from good files, the first error with its line.
#include "host/AutomationFile.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Tests ParseAutomation, CurveByName, SendAutomation and RangeNotes against a catalog of three
// parameters. ParseAutomation turns each line that is neither blank nor a comment into an
// AutomationSegment holding the parameter's index, its line number, times in 100 ns units, display
// values and a curve. On the first bad line it stops and reports an error with no segments.
// SendAutomation passes each parameter's segments to IMediaParams::AddEnvelope, which here is a
// recorder that can refuse one parameter. RangeNotes compares the parsed values with each catalog
// entry's range.
ParamCatalog Catalog()
{
    // The indices are 0, 2 and 4, not positions 0 to 2, so the tests can see that segments carry
    // the catalog index. Only the maximum is set, and the range notes below report ranges starting
    // at 0.
    std::vector<ParamDescription> params(3);
    params[0].index = 0;
    params[0].label = "Enabled";
    params[0].maximum = 1.0f;
    params[1].index = 2;
    params[1].label = "GainL";
    params[1].maximum = 20.0f;
    params[2].index = 4;
    params[2].label = "PanL";
    params[2].maximum = 50.0f;
    return ParamCatalog(params);
}

// The plug-in's side of AddEnvelope: records each call's parameter and segments.
class RecordingParams : public IMediaParams {
public:
    // Holds copies of the segments from the array AddEnvelope was given, so the test can inspect
    // them after SendAutomation returns.
    struct Call {
        DWORD param;
        std::vector<MP_ENVELOPE_SEGMENT> segments;
    };

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override
    {
        if (ppv != nullptr) *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The reference counts are fixed because the recorder lives on the test's stack and no call
    // deletes it through the interface.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetParam(DWORD, MP_DATA*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetParam(DWORD, MP_DATA) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddEnvelope(DWORD param, DWORD count, MP_ENVELOPE_SEGMENT* segments) override
    {
        // A refused call is recorded too, so the number of calls shows where the sending stopped.
        calls.push_back({param, std::vector<MP_ENVELOPE_SEGMENT>(segments, segments + count)});
        // With the default refuse value no catalog index matches, so every call succeeds.
        return param == refuse ? E_INVALIDARG : S_OK;
    }
    HRESULT STDMETHODCALLTYPE FlushEnvelope(DWORD, REFERENCE_TIME, REFERENCE_TIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTimeFormat(GUID, MP_TIMEDATA) override { return E_NOTIMPL; }

    std::vector<Call> calls;
    DWORD refuse = 0xFFFFFFFF;  // the parameter whose segments are refused
};

TEST(AutomationFile, ReadsSegmentsWithTimesInReferenceUnitsAndDisplayValues)
{
    // The text mixes CRLF and LF endings, a blank line, leading spaces, a trailing comment, a
    // lowercase label and curve names in mixed case. All of them must parse.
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
    EXPECT_EQ(pan.segment.rtStart, 5000000);  // 0.5 s x 10,000,000
    EXPECT_EQ(pan.segment.rtEnd, 22500000);   // 2.25 s
    EXPECT_EQ(pan.segment.valStart, 10.0f);
    EXPECT_EQ(pan.segment.valEnd, 40.0f);
    EXPECT_EQ(pan.segment.iCurve, MP_CURVE_LINEAR);
    EXPECT_EQ(pan.segment.flags, MPF_ENVLP_STANDARD);

    EXPECT_EQ(parsed.segments[1].param, 2u);
    // The GainL line starts at 3 s, which is 30,000,000 units. A segment whose start equals its
    // end is accepted.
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
    } cases[] = {{"jump", MP_CURVE_JUMP},
                 {"linear", MP_CURVE_LINEAR},
                 {"square", MP_CURVE_SQUARE},
                 {"INVSQUARE", MP_CURVE_INVSQUARE},
                 {"Sine", MP_CURVE_SINE}};
    for (const auto& c : cases) {
        MP_CURVE_TYPE curve = MP_CURVE_JUMP;
        EXPECT_TRUE(CurveByName(c.name, &curve)) << c.name;
        EXPECT_EQ(curve, c.curve) << c.name;
    }
    MP_CURVE_TYPE curve = MP_CURVE_JUMP;
    // "sin" is refused even though it begins "Sine", so names must match whole.
    EXPECT_FALSE(CurveByName("sin", &curve));
}

TEST(AutomationFile, EmptyAndCommentOnlyTextsHaveNoSegments)
{
    // Three texts: empty, blank lines only, and comments with leading spaces.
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
        {"PanL 0 1 inf 40 linear", "line 1: start value 'inf' is not a number (for PanL)"},
        {"GainL 0 1 10 nan linear", "line 1: end value 'nan' is not a number (for GainL)"},
        {"PanL 0 1 10 1e39 linear", "line 1: end value '1e39' is too large a number"},
        {"PanL 0 1 10 40k linear", "line 1: end value '40k' is not a number"},
        {"\n\n# ok\nPanL 0 1 10 40 bendy", "line 4: unknown curve 'bendy'"},
    };
    for (const auto& c : cases) {
        const AutomationParse parsed = ParseAutomation(c.text, Catalog());
        EXPECT_FALSE(parsed.ok) << c.text;
        // rfind at position 0 checks that the error starts with the expected text, so the parser
        // may add detail after it.
        EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << c.text << " gave " << parsed.error;
        EXPECT_TRUE(parsed.segments.empty()) << c.text;
    }
}

TEST(AutomationFile, SendsEachParametersSegmentsInOneCallInTheFilesOrder)
{
    // The parameters first appear in the order PanL (4), GainL (2), Enabled (0). The expected
    // calls follow that order, not index order. Within a call the segments keep the file's order:
    // PanL's start values 10, 30, 20 are not sorted by time.
    const AutomationParse parsed = ParseAutomation("PanL 0 1 10 20 linear\n"
                                                   "GainL 0 1 1 2 jump\n"
                                                   "PanL 3 4 30 40 square\n"
                                                   "Enabled 0 1 0 1 jump\n"
                                                   "PanL 1 2 20 30 linear\n"
                                                   "GainL 5 6 3 4 jump\n",
                                                   Catalog());
    ASSERT_TRUE(parsed.ok) << parsed.error;
    RecordingParams params;
    DWORD refused = 99;
    EXPECT_EQ(SendAutomation(&params, parsed.segments, &refused), S_OK);
    // On success the refused output is left untouched, so 99 survives.
    EXPECT_EQ(refused, 99u);
    ASSERT_EQ(params.calls.size(), 3u);
    const struct {
        DWORD param;
        std::vector<float> starts;  // valStart of each segment, in the call's order
    } expected[] = {{4, {10, 30, 20}}, {2, {1, 3}}, {0, {0}}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(params.calls[i].param, expected[i].param) << "call " << i;
        std::vector<float> starts;
        for (const MP_ENVELOPE_SEGMENT& segment : params.calls[i].segments) starts.push_back(segment.valStart);
        EXPECT_EQ(starts, expected[i].starts) << "call " << i;
    }

    // A refusal stops the sending and says whose segments were refused.
    RecordingParams refusing;
    refusing.refuse = 2;
    EXPECT_EQ(SendAutomation(&refusing, parsed.segments, &refused), E_INVALIDARG);
    EXPECT_EQ(refused, 2u);
    // Refusing GainL stops the sending after two calls, PanL's and GainL's, so Enabled is never
    // sent.
    EXPECT_EQ(refusing.calls.size(), 2u);
}

TEST(AutomationFile, NotesTheFirstValueOutsideEachParametersRange)
{
    const AutomationParse parsed = ParseAutomation("PanL 0 1 10 20 linear\n"
                                                   "PanL 1 2 20 60 linear\n"
                                                   "GainL 0 1 -1 25 linear\n"
                                                   "PanL 2 3 -5 0 linear\n"
                                                   "Enabled 0 1 0 1 jump\n",
                                                   Catalog());
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(
        RangeNotes(parsed.segments, Catalog()),
        (std::vector<std::string>{"line 2: PanL=60 is outside its range 0 to 50 (and 1 more value outside it)",
                                  "line 3: GainL=-1 is outside its range 0 to 20 (and 1 more value outside it)"}));
}

TEST(AutomationFile, SurvivesBinaryText)
{
    // Sized by the array, so that the embedded NUL is kept and nothing past the end is read.
    const char bytes[] = "PanL\0 0 1\xff\xfe 2 3 linear\n\x01\x02";
    // Subtracting one drops only the array's closing terminator. The NUL after "PanL" stays in the
    // text.
    const std::string text(bytes, sizeof bytes - 1);
    const AutomationParse parsed = ParseAutomation(text, Catalog());
    EXPECT_FALSE(parsed.ok);
    // Only the line prefix is checked, since which field fails first on such text is not pinned
    // down.
    EXPECT_EQ(parsed.error.rfind("line 1:", 0), 0u) << parsed.error;
}

}  // namespace
