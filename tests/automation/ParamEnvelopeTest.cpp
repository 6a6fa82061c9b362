// The envelope of one parameter: storing segments, evaluating them, and the
// override and capture that take precedence over them.
#include "automation/ParamEnvelope.h"
#include "effect/ParamTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

using namespace corvane;

namespace {

constexpr REFERENCE_TIME second = 10000000;
constexpr REFERENCE_TIME earliest = std::numeric_limits<REFERENCE_TIME>::min();
constexpr REFERENCE_TIME latest = std::numeric_limits<REFERENCE_TIME>::max();
constexpr LONG rate = 44100;
constexpr double samplesPerUnit = 44100.0 / 10000000.0;

MP_ENVELOPE_SEGMENT Segment(REFERENCE_TIME start, REFERENCE_TIME end, float from, float to,
                            MP_CURVE_TYPE curve = MP_CURVE_LINEAR, MP_FLAGS flags = 0)
{
    MP_ENVELOPE_SEGMENT segment{};
    segment.rtStart = start;
    segment.rtEnd = end;
    segment.valStart = from;
    segment.valEnd = to;
    segment.iCurve = curve;
    segment.flags = flags;
    return segment;
}

// Display 0..1 is internal 0..1, so segment values read as internal values.
ParamDescriptor UnitRow()
{
    ParamDescriptor row{};
    row.info.mpType = MPT_FLOAT;
    row.info.mpdMaxValue = 1.0f;
    row.info.mpdNeutralValue = 0.5f;
    row.internalMax = 1.0f;
    return row;
}

class ParamEnvelopeTest : public ::testing::Test {
protected:
    void SetUp() override { envelope.Configure(ParamTableRow(paramGainR)); }

    void Add(std::vector<MP_ENVELOPE_SEGMENT> segments)
    {
        ASSERT_EQ(S_OK, envelope.AddSegments(static_cast<DWORD>(segments.size()), segments.data(), samplesPerUnit));
    }

    float ValueAt(REFERENCE_TIME t)
    {
        EXPECT_EQ(S_OK, envelope.UpdateAt(t, rate));
        return envelope.CurrentValue();
    }

    double SlopeAt(REFERENCE_TIME t)
    {
        EXPECT_EQ(S_OK, envelope.UpdateAt(t, rate));
        double slope = -1.0, slopeStep = -1.0;
        EXPECT_EQ(S_OK, envelope.GetSlopes(&slope, &slopeStep));
        return slope;
    }

    ParamEnvelope envelope;
};

TEST_F(ParamEnvelopeTest, FreshEnvelopeRestsAtTheNeutralValue)
{
    // GainR's neutral display 10 is internal 1.0.
    EXPECT_EQ(1.0f, envelope.CurrentValue());
    float display = 0.0f;
    EXPECT_EQ(S_OK, envelope.GetValue(&display));
    EXPECT_EQ(10.0f, display);
    double slope = -1.0, slopeStep = -1.0;
    EXPECT_EQ(S_OK, envelope.GetSlopes(&slope, &slopeStep));
    EXPECT_EQ(0.0, slope);
    EXPECT_EQ(0.0, slopeStep);
    EXPECT_EQ(0, envelope.SegmentCount());
}

TEST_F(ParamEnvelopeTest, ValueSetWithoutSegmentsSurvivesPlayback)
{
    EXPECT_EQ(S_OK, envelope.SetValue(15.0f));  // 15/20 of [0, 2]
    EXPECT_EQ(1.5f, ValueAt(0));
    EXPECT_EQ(1.5f, ValueAt(5 * second));
    float display = 0.0f;
    envelope.GetValue(&display);
    EXPECT_EQ(15.0f, display);
}

TEST_F(ParamEnvelopeTest, GetValueRefusesANullDestination) { EXPECT_EQ(E_POINTER, envelope.GetValue(nullptr)); }

TEST_F(ParamEnvelopeTest, LinearSegmentFollowsItsLineFromStartToEnd)
{
    // GainR display 0 to 20 over one second: internal 0.0 to 2.0.
    Add({Segment(1 * second, 2 * second, 0.0f, 20.0f)});
    struct {
        REFERENCE_TIME t;
        float expected;
    } const cases[] = {
        {1 * second, 0.0f},               // the start instant gives y0
        {1 * second + second / 4, 0.5f},  // a quarter of the way
        {1 * second + second / 2, 1.0f},  // half-way
        {2 * second, 2.0f},               // the end instant is still inside and gives y1
        {3 * second, 2.0f},               // after the last segment its end value holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(c.expected, ValueAt(c.t));
    }
    // 2.0 over one second of 44,100 samples.
    EXPECT_DOUBLE_EQ(2.0 / 44100.0, SlopeAt(1 * second + second / 2));
}

TEST_F(ParamEnvelopeTest, BeforeTheFirstSegmentTheValueStaysWhereItWas)
{
    Add({Segment(1 * second, 2 * second, 0.0f, 20.0f), Segment(4 * second, 5 * second, 0.0f, 20.0f)});
    // At rest, before everything: the neutral value.
    EXPECT_EQ(1.0f, ValueAt(0));
    // Followed into the first segment, then evaluated before it again.
    EXPECT_EQ(0.5f, ValueAt(1 * second + second / 4));
    EXPECT_EQ(0.5f, ValueAt(second / 2));
    EXPECT_EQ(0.0, SlopeAt(second / 2));
}

TEST_F(ParamEnvelopeTest, InAGapTheValueIsThePreviousSegmentsEndValue)
{
    Add({Segment(1 * second, 2 * second, 0.0f, 10.0f), Segment(4 * second, 5 * second, 20.0f, 0.0f)});
    EXPECT_EQ(0.5f, ValueAt(1 * second + second / 2));
    EXPECT_EQ(1.0f, ValueAt(3 * second));  // display 10
    EXPECT_EQ(0.0, SlopeAt(3 * second));
    EXPECT_EQ(2.0f, ValueAt(4 * second));  // the next segment's y0
}

TEST_F(ParamEnvelopeTest, JumpHoldsItsStartValueUntilAfterItsEnd)
{
    Add({Segment(1 * second, 2 * second, 4.0f, 16.0f, MP_CURVE_JUMP)});
    EXPECT_EQ(0.4f, ValueAt(1 * second));
    EXPECT_EQ(0.4f, ValueAt(2 * second));
    EXPECT_EQ(1.6f, ValueAt(2 * second + 1));
}

TEST_F(ParamEnvelopeTest, SegmentStartingAtAnEndInstantGovernsThatInstant)
{
    Add({Segment(1 * second, 2 * second, 0.0f, 20.0f), Segment(2 * second, 3 * second, 10.0f, 10.0f)});
    EXPECT_EQ(1.0f, ValueAt(2 * second));
}

TEST_F(ParamEnvelopeTest, OverlappingSegmentsAreGovernedByTheOneThatStartedLast)
{
    Add({Segment(0, 4 * second, 0.0f, 0.0f), Segment(1 * second, 3 * second, 20.0f, 20.0f)});
    EXPECT_EQ(0.0f, ValueAt(second / 2));
    EXPECT_EQ(2.0f, ValueAt(2 * second));
    // After the later one's end, its end value holds, although the first is still running.
    EXPECT_EQ(2.0f, ValueAt(3 * second + 1));
}

TEST_F(ParamEnvelopeTest, SegmentEndingBeforeItStartsIsNeverInside)
{
    // The first segment makes the envelope follow; the reversed one then governs
    // from its start on and only ever gives its end value.
    Add({Segment(0, 1 * second, 0.0f, 0.0f), Segment(3 * second, 2 * second, 20.0f, 10.0f)});
    EXPECT_EQ(0.0f, ValueAt(second / 2));
    for (REFERENCE_TIME t : {2 * second, 2 * second + second / 2, 3 * second, 4 * second}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(1.0f, ValueAt(t));
        EXPECT_EQ(0.0, SlopeAt(t));
    }
}

TEST(ParamEnvelopeShapes, SquareShapesMeetTheirQuarterPoints)
{
    // Internal 0 to 1 over one second, evaluated at x = 0.5:
    // square 1 x 0.5^2 = 0.25; inverse square 1 - 1 x (0.5 - 1)^2 = 0.75.
    struct {
        MP_CURVE_TYPE curve;
        float expected;
    } const cases[] = {{MP_CURVE_SQUARE, 0.25f}, {MP_CURVE_INVSQUARE, 0.75f}, {MP_CURVE_LINEAR, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curve);
        ParamEnvelope envelope;
        envelope.Configure(UnitRow());
        const MP_ENVELOPE_SEGMENT segment = Segment(0, second, 0.0f, 1.0f, c.curve);
        envelope.AddSegments(1, &segment, samplesPerUnit);
        envelope.UpdateAt(second / 2, rate);
        EXPECT_EQ(c.expected, envelope.CurrentValue());
    }
}

TEST(ParamEnvelopeShapes, InverseSquareSlopeRunsFromAboutTwoOverNToMinusOneOverNSquared)
{
    ParamEnvelope envelope;
    envelope.Configure(UnitRow());
    const MP_ENVELOPE_SEGMENT segment = Segment(0, second, 0.0f, 1.0f, MP_CURVE_INVSQUARE);
    envelope.AddSegments(1, &segment, samplesPerUnit);
    const double n = 44100.0;  // one second of samples
    double slope = 0.0, slopeStep = 0.0;

    envelope.UpdateAt(0, rate);  // u = -1: (-1/N)(-2 + 1/N)
    envelope.GetSlopes(&slope, &slopeStep);
    EXPECT_DOUBLE_EQ(2.0 / n - 1.0 / (n * n), slope);
    EXPECT_DOUBLE_EQ(-2.0 / (n * n), slopeStep);

    envelope.UpdateAt(second, rate);  // u = 0: (-1/N)(1/N)
    envelope.GetSlopes(&slope, &slopeStep);
    EXPECT_DOUBLE_EQ(-1.0 / (n * n), slope);
}

TEST(ParamEnvelopeShapes, SlopesAreForwardDifferencesThatReproduceTheCurve)
{
    // 100 samples at 1,000 per second: one sample is 10,000 units. From the value at
    // sample 20, adding slope and then slopeStep to slope per sample must meet the
    // curve v(x) at every later sample of the segment.
    constexpr LONG slowRate = 1000;
    constexpr REFERENCE_TIME sample = 10000;
    constexpr int samples = 100;
    struct {
        MP_CURVE_TYPE curve;
        double (*curveAt)(double x);
    } const cases[] = {
        {MP_CURVE_LINEAR, [](double x) { return 0.25 + 0.5 * x; }},
        {MP_CURVE_SQUARE, [](double x) { return 0.25 + 0.5 * x * x; }},
        {MP_CURVE_INVSQUARE, [](double x) { return 0.75 - 0.5 * (x - 1.0) * (x - 1.0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curve);
        ParamEnvelope envelope;
        envelope.Configure(UnitRow());
        const MP_ENVELOPE_SEGMENT segment = Segment(0, samples * sample, 0.25f, 0.75f, c.curve);
        envelope.AddSegments(1, &segment, slowRate / 10000000.0);

        envelope.UpdateAt(20 * sample, slowRate);
        double value = envelope.CurrentValue();
        double slope = 0.0, slopeStep = 0.0;
        ASSERT_EQ(S_OK, envelope.GetSlopes(&slope, &slopeStep));
        for (int k = 21; k <= samples; ++k) {
            value += slope;
            slope += slopeStep;
            ASSERT_NEAR(c.curveAt(k / static_cast<double>(samples)), value, 1e-6) << "sample " << k;
        }
    }
}

TEST(ParamEnvelopeShapes, SineGivesItsValueButNoSlopes)
{
    ParamEnvelope envelope;
    envelope.Configure(UnitRow());
    const MP_ENVELOPE_SEGMENT segments[] = {Segment(0, second, 0.0f, 1.0f, MP_CURVE_SINE),
                                            Segment(2 * second, 3 * second, 0.0f, 1.0f)};
    envelope.AddSegments(2, segments, samplesPerUnit);

    // x = 0.5: 0.5 + 0.5 sin(0) = 0.5; x = 0.25: 0.5 + 0.5 sin(-pi/4).
    envelope.UpdateAt(second / 2, rate);
    EXPECT_EQ(0.5f, envelope.CurrentValue());
    envelope.UpdateAt(second / 4, rate);
    EXPECT_FLOAT_EQ(static_cast<float>(0.5 - 0.5 * std::sqrt(0.5)), envelope.CurrentValue());

    double slope = 123.0, slopeStep = 456.0;
    EXPECT_EQ(E_FAIL, envelope.GetSlopes(&slope, &slopeStep));
    EXPECT_EQ(123.0, slope);
    EXPECT_EQ(456.0, slopeStep);

    // The next evaluation of a linear segment describes its slopes again.
    envelope.UpdateAt(2 * second, rate);
    EXPECT_EQ(S_OK, envelope.GetSlopes(&slope, &slopeStep));
    EXPECT_DOUBLE_EQ(1.0 / 44100.0, slope);
}

TEST(ParamEnvelopeShapes, ShapelessSegmentsGiveTheirEndValueFlat)
{
    // A non-jump segment of no length, and a curve code that names no shape.
    struct {
        const char* name;
        MP_ENVELOPE_SEGMENT segment;
        REFERENCE_TIME t;
    } const cases[] = {
        {"zero-length linear", Segment(second, second, 0.25f, 0.75f, MP_CURVE_LINEAR), second},
        {"zero-length square", Segment(second, second, 0.25f, 0.75f, MP_CURVE_SQUARE), second},
        {"zero-length sine", Segment(second, second, 0.25f, 0.75f, MP_CURVE_SINE), second},
        {"unknown curve", Segment(0, 2 * second, 0.25f, 0.75f, static_cast<MP_CURVE_TYPE>(0x20)), second},
        {"no curve", Segment(0, 2 * second, 0.25f, 0.75f, static_cast<MP_CURVE_TYPE>(0)), second},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParamEnvelope envelope;
        envelope.Configure(UnitRow());
        envelope.AddSegments(1, &c.segment, samplesPerUnit);
        EXPECT_EQ(S_OK, envelope.UpdateAt(c.t, rate));
        EXPECT_EQ(0.75f, envelope.CurrentValue());
        double slope = -1.0, slopeStep = -1.0;
        EXPECT_EQ(S_OK, envelope.GetSlopes(&slope, &slopeStep));
        EXPECT_EQ(0.0, slope);
        EXPECT_EQ(0.0, slopeStep);
    }
}

TEST(ParamEnvelopeShapes, SegmentSpanningTheWholeTimeRangeEvaluatesWithoutOverflow)
{
    // Length 2^64 - 1 units; instant 0 is 2^63 units in: x = 0.5 in double.
    ParamEnvelope envelope;
    envelope.Configure(UnitRow());
    const MP_ENVELOPE_SEGMENT segment = Segment(earliest, latest, 0.0f, 1.0f);
    envelope.AddSegments(1, &segment, samplesPerUnit);
    envelope.UpdateAt(0, rate);
    EXPECT_EQ(0.5f, envelope.CurrentValue());
}

TEST_F(ParamEnvelopeTest, FindSegmentPicksTheSegmentThatStartedLastAtOrBeforeT)
{
    Add({Segment(1 * second, 2 * second, 0, 0), Segment(3 * second, 4 * second, 0, 0),
         Segment(3 * second, 5 * second, 0, 0), Segment(6 * second, 7 * second, 0, 0)});
    struct {
        REFERENCE_TIME t;
        int expected;
    } const cases[] = {
        {0, -1},              // before every start
        {1 * second, 0},      // exactly at a start
        {2 * second + 1, 0},  // in a gap
        {6 * second, 3},
        {7 * second, 3},  // at the last end
        {latest, 3},      // long after
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(c.expected, envelope.FindSegment(c.t));
    }
    // Two segments start at 3 s; either may be chosen.
    const int atThree = envelope.FindSegment(3 * second + 1);
    EXPECT_TRUE(atThree == 1 || atThree == 2) << atThree;
}

// Playback that moves forward, jumps back and jumps ahead is evaluated from where
// the previous evaluation left off; every instant must still give what a fresh
// envelope, searching from nothing, gives there. Starts shared by two segments,
// overlaps, gaps and a reversed segment are all in the way.
TEST(ParamEnvelopeStreaming, EvaluationFollowingPlaybackMatchesAFreshSearchAtEveryInstant)
{
    const std::vector<MP_ENVELOPE_SEGMENT> segments = {
        Segment(0, second, 0.0f, 1.0f),
        Segment(second, 2 * second, 1.0f, 0.0f, MP_CURVE_SQUARE),
        Segment(3 * second, 4 * second, 0.2f, 0.4f),
        Segment(3 * second, 5 * second, 0.6f, 0.8f, MP_CURVE_INVSQUARE),
        Segment(4 * second, 4 * second + second / 2, 0.1f, 0.9f),
        Segment(6 * second, 5 * second, 0.3f, 0.7f),
        Segment(7 * second, 9 * second, 0.9f, 0.1f),
    };
    const auto configured = [&](ParamEnvelope& envelope) {
        envelope.Configure(UnitRow());
        ASSERT_EQ(S_OK, envelope.AddSegments(static_cast<DWORD>(segments.size()), segments.data(), samplesPerUnit));
    };
    ParamEnvelope streamed;
    configured(streamed);

    std::vector<REFERENCE_TIME> instants;
    for (REFERENCE_TIME t = -second; t < 10 * second; t += second / 8) instants.push_back(t);  // forward
    for (const MP_ENVELOPE_SEGMENT& segment : segments)  // every boundary, and next to it
        for (const REFERENCE_TIME t : {segment.rtStart, segment.rtEnd})
            instants.insert(instants.end(), {t - 1, t, t + 1});
    instants.insert(instants.end(),
                    {8 * second, 2 * second, 3 * second + 1, 3 * second, 9 * second, 0, latest, earliest, 4 * second});

    for (const REFERENCE_TIME t : instants) {
        SCOPED_TRACE(t);
        ASSERT_EQ(S_OK, streamed.UpdateAt(t, rate));
        // Before every segment the value holds whatever came last: nothing to compare.
        if (t < segments.front().rtStart) continue;
        // The fresh envelope follows its segments too (one evaluation inside the
        // first), and then finds t from nothing.
        ParamEnvelope fresh;
        configured(fresh);
        ASSERT_EQ(S_OK, fresh.UpdateAt(second / 2, rate));
        ASSERT_EQ(S_OK, fresh.UpdateAt(t, rate));
        EXPECT_EQ(fresh.CurrentValue(), streamed.CurrentValue());
        double slope[2] = {}, slopeStep[2] = {};
        EXPECT_EQ(fresh.GetSlopes(&slope[0], &slopeStep[0]), streamed.GetSlopes(&slope[1], &slopeStep[1]));
        EXPECT_EQ(slope[0], slope[1]);
        EXPECT_EQ(slopeStep[0], slopeStep[1]);
    }
}

TEST_F(ParamEnvelopeTest, SegmentsAreKeptSortedByStart)
{
    Add({Segment(5 * second, 6 * second, 0, 0), Segment(1 * second, 2 * second, 0, 0)});
    Add({Segment(3 * second, 4 * second, 0, 0)});
    ASSERT_EQ(3, envelope.SegmentCount());
    EXPECT_EQ(1 * second, envelope.SegmentAt(0).rtStart);
    EXPECT_EQ(3 * second, envelope.SegmentAt(1).rtStart);
    EXPECT_EQ(5 * second, envelope.SegmentAt(2).rtStart);
    EXPECT_EQ(0, envelope.SegmentAt(3).rtStart);  // out of range: a zero record
}

TEST_F(ParamEnvelopeTest, IdenticalSegmentsAreStoredOnce)
{
    const MP_ENVELOPE_SEGMENT a = Segment(1 * second, 2 * second, 0.0f, 20.0f);
    const MP_ENVELOPE_SEGMENT b = Segment(1 * second, 2 * second, 5.0f, 20.0f);  // same start, other value
    Add({a, b, a});                                                              // copies need not arrive side by side
    Add({a});                                                                    // nor in the same call
    EXPECT_EQ(2, envelope.SegmentCount());
}

TEST_F(ParamEnvelopeTest, SegmentsDifferingInAnyOneFieldAreAllKept)
{
    const MP_ENVELOPE_SEGMENT base = Segment(1 * second, 2 * second, 0.0f, 20.0f, MP_CURVE_LINEAR, 0);
    std::vector<MP_ENVELOPE_SEGMENT> variants(7, base);
    variants[1].rtStart += 1;
    variants[2].rtEnd += 1;
    variants[3].valStart = 1.0f;
    variants[4].valEnd = 19.0f;
    variants[5].iCurve = MP_CURVE_SQUARE;
    variants[6].flags = MPF_ENVLP_BEGIN_CURRENTVAL;
    Add(variants);
    EXPECT_EQ(7, envelope.SegmentCount());
}

TEST(ParamEnvelopeBatches, BatchesOfAnySizeAndOrderStoreWhatOneSortedListHolds)
{
    // 400 segments on a coarse grid of times, so that many share a start or an end,
    // some end before they start, and some are exact copies of others.
    std::vector<MP_ENVELOPE_SEGMENT> given;
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;  // a fixed linear congruential sequence
        return (seed >> 8) % range;
    };
    const MP_CURVE_TYPE curves[] = {MP_CURVE_JUMP, MP_CURVE_LINEAR, MP_CURVE_SQUARE};
    for (int i = 0; i < 400; ++i) {
        if (i > 0 && next(5) == 0) {
            given.push_back(given[next(std::uint32_t(i))]);
            continue;
        }
        given.push_back(Segment(REFERENCE_TIME(next(40)) * second / 4, REFERENCE_TIME(next(40)) * second / 4,
                                float(next(3)), float(next(3)), curves[next(3)], next(2)));
    }

    // What every batching must store: the distinct segments in order of start, ties
    // ordered by the other fields (so that the stored array is the same every time).
    auto key = [](const MP_ENVELOPE_SEGMENT& s) {
        std::uint32_t from, to;
        std::memcpy(&from, &s.valStart, sizeof from);
        std::memcpy(&to, &s.valEnd, sizeof to);
        return std::make_tuple(s.rtStart, s.rtEnd, from, to, s.iCurve, s.flags);
    };
    std::vector<MP_ENVELOPE_SEGMENT> expected = given;
    std::sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    expected.erase(
        std::unique(expected.begin(), expected.end(), [&](const auto& a, const auto& b) { return key(a) == key(b); }),
        expected.end());
    ASSERT_LT(expected.size(), given.size()) << "the list holds copies";
    std::vector<LONGLONG> expectedFrames;
    for (const MP_ENVELOPE_SEGMENT& s : expected) {
        for (REFERENCE_TIME t : {s.rtStart, s.rtEnd})
            expectedFrames.push_back(LONGLONG(double(t) * samplesPerUnit + 0.5));
    }
    std::sort(expectedFrames.begin(), expectedFrames.end());

    std::vector<MP_ENVELOPE_SEGMENT> reversed(given.rbegin(), given.rend());
    const struct {
        const char* name;
        const std::vector<MP_ENVELOPE_SEGMENT>* order;
        std::size_t perCall;
    } cases[] = {
        {"one call", &given, given.size()},         {"one segment per call", &given, 1}, {"calls of 7", &given, 7},
        {"calls of 13, last first", &reversed, 13}, {"calls of 100", &reversed, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParamEnvelope envelope;
        envelope.Configure(ParamTableRow(paramGainR));
        const std::vector<MP_ENVELOPE_SEGMENT>& order = *c.order;
        for (std::size_t first = 0; first < order.size(); first += c.perCall) {
            const std::size_t count = std::min(c.perCall, order.size() - first);
            ASSERT_EQ(S_OK, envelope.AddSegments(DWORD(count), &order[first], samplesPerUnit));
        }
        ASSERT_EQ(int(expected.size()), envelope.SegmentCount());
        for (int i = 0; i < envelope.SegmentCount(); ++i)
            EXPECT_EQ(key(expected[std::size_t(i)]), key(envelope.SegmentAt(i))) << "segment " << i;

        std::vector<LONGLONG> frames;
        bool holdsSegments = false;
        ASSERT_EQ(S_OK, envelope.AppendBoundaries(samplesPerUnit, 0, 100 * rate, frames, holdsSegments));
        std::sort(frames.begin(), frames.end());
        EXPECT_EQ(expectedFrames, frames) << "every start and end is a boundary";
    }
}

TEST_F(ParamEnvelopeTest, NewSegmentsBeforeTheLatestEvaluationDropPassedHistory)
{
    // Segments 0-1 s and 1-2 s, evaluated up to 2.5 s. At 44,100 per second the
    // instants below lie on the sample grid (2 s is sample 88,200 exactly).
    struct {
        const char* name;
        REFERENCE_TIME newStart;
        bool evaluated;
        int expectedCount;
    } const cases[] = {
        {"starting at 2 s, before 2.5 s, replaces both", 2 * second, true, 1},
        {"starting at 1.5 s governs from there and replaces both", 1 * second + second / 2, true, 1},
        {"starting at 3 s, after 2.5 s, removes nothing", 3 * second, true, 3},
        {"nothing evaluated yet removes nothing", 2 * second, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParamEnvelope envelope;
        envelope.Configure(ParamTableRow(paramGainR));
        const MP_ENVELOPE_SEGMENT history[] = {Segment(0, 1 * second, 0, 20), Segment(1 * second, 2 * second, 20, 0)};
        envelope.AddSegments(2, history, samplesPerUnit);
        if (c.evaluated) envelope.UpdateAt(2 * second + second / 2, rate);

        const MP_ENVELOPE_SEGMENT added = Segment(c.newStart, c.newStart + second, 0, 10);
        EXPECT_EQ(S_OK, envelope.AddSegments(1, &added, samplesPerUnit));
        ASSERT_EQ(c.expectedCount, envelope.SegmentCount());
        EXPECT_EQ(c.newStart, envelope.SegmentAt(c.expectedCount - 1).rtStart);
    }
}

TEST_F(ParamEnvelopeTest, PruningNeverDropsSegmentsPlaybackHasNotReachedNorNewOnes)
{
    // Evaluated up to 5 s, with a stored segment at 10-11 s still ahead.
    Add({Segment(10 * second, 11 * second, 0, 20)});
    envelope.UpdateAt(5 * second, rate);
    Add({Segment(1 * second, 2 * second, 0, 0), Segment(3 * second, 4 * second, 0, 0)});
    EXPECT_EQ(3, envelope.SegmentCount());

    // A batch whose last segment ends before the batch's earliest start (4.5 s):
    // the segments ahead, new and stored, stay; the stored ones before 4.5 s go.
    Add({Segment(7 * second, 8 * second, 0, 0), Segment(4 * second + second / 2, 1 * second, 0, 0)});
    ASSERT_EQ(3, envelope.SegmentCount());
    EXPECT_EQ(4 * second + second / 2, envelope.SegmentAt(0).rtStart);
    EXPECT_EQ(7 * second, envelope.SegmentAt(1).rtStart);
    EXPECT_EQ(10 * second, envelope.SegmentAt(2).rtStart);
}

TEST_F(ParamEnvelopeTest, FlushRemovesSegmentsOverlappingTheSpanWhole)
{
    struct {
        const char* name;
        REFERENCE_TIME start, end;
        int remaining;
    } const cases[] = {
        {"span touching both ends of the middle segment", 3 * second, 4 * second,
         2},  // it overlaps; 1-3 s and 4-6 s only touch
        {"span inside one segment", 4 * second + 1, 5 * second, 2},
        {"span in a gap", 6 * second, 7 * second, 3},
        {"instant strictly inside a segment", 2 * second, 2 * second, 2},
        {"instant on a boundary", 3 * second, 3 * second, 3},
        {"span over two segments", 2 * second, 5 * second, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParamEnvelope envelope;
        envelope.Configure(ParamTableRow(paramGainR));
        const MP_ENVELOPE_SEGMENT segments[] = {Segment(1 * second, 3 * second, 0, 0),
                                                Segment(3 * second, 4 * second, 0, 0),
                                                Segment(4 * second, 6 * second, 0, 0)};
        envelope.AddSegments(3, segments, samplesPerUnit);
        EXPECT_EQ(S_OK, envelope.Flush(c.start, c.end));
        EXPECT_EQ(c.remaining, envelope.SegmentCount());
    }
}

TEST_F(ParamEnvelopeTest, FlushOfEverythingInARampRestsAtTheLastValueAndKeepsItsSlopes)
{
    Add({Segment(0, 1 * second, 0.0f, 20.0f), Segment(1 * second, 2 * second, 20.0f, 0.0f),
         Segment(latest, latest, 5.0f, 5.0f), Segment(earliest, earliest, 5.0f, 5.0f)});
    EXPECT_EQ(1.0f, ValueAt(second / 2));

    EXPECT_EQ(S_OK, envelope.Flush(earliest, latest));
    EXPECT_EQ(0, envelope.SegmentCount());
    EXPECT_EQ(1.0f, envelope.CurrentValue());
    double slope = 0.0, slopeStep = -1.0;
    EXPECT_EQ(S_OK, envelope.GetSlopes(&slope, &slopeStep));
    EXPECT_DOUBLE_EQ(2.0 / 44100.0, slope);
    EXPECT_EQ(0.0, slopeStep);
    // What is rendered holds still at the resting value.
    const ParamMotion rest = envelope.Motion();
    EXPECT_EQ(1.0f, rest.value);
    EXPECT_EQ(0.0, rest.slope);
    EXPECT_EQ(0.0, rest.slopeStep);

    // At rest: evaluation without segments changes nothing.
    EXPECT_EQ(1.0f, ValueAt(3 * second));

    // The latest evaluated instant was forgotten, so segments from before 0.5 s
    // no longer count as passed history.
    Add({Segment(0, 1 * second, 0, 20), Segment(1 * second, 2 * second, 20, 0)});
    Add({Segment(second / 4, second / 2, 0, 0)});
    EXPECT_EQ(3, envelope.SegmentCount());
}

TEST_F(ParamEnvelopeTest, CapturedValueHoldsDuringARampWhileTheSlopesFollowIt)
{
    Add({Segment(0, 1 * second, 0.0f, 20.0f)});
    EXPECT_EQ(0.5f, ValueAt(second / 4));

    envelope.StartCapture();
    envelope.SetValue(5.0f);  // 5/20 of [0, 2]
    EXPECT_EQ(0.5f, ValueAt(second / 2));
    EXPECT_EQ(0.5f, ValueAt(3 * second / 4));
    EXPECT_DOUBLE_EQ(2.0 / 44100.0, SlopeAt(3 * second / 4));
    EXPECT_EQ(0.5f, envelope.Motion().value);  // the held value is rendered, not moved
    EXPECT_EQ(0.0, envelope.Motion().slope);
    envelope.SetValue(8.0f);
    EXPECT_EQ(0.8f, ValueAt(3 * second / 4 + 1));

    envelope.StopCapture();
    EXPECT_EQ(1.5f, ValueAt(3 * second / 4));
    EXPECT_DOUBLE_EQ(2.0 / 44100.0, envelope.Motion().slope);
}

TEST_F(ParamEnvelopeTest, ValueSetDuringARampHoldsUntilTheNextEvaluation)
{
    Add({Segment(0, 1 * second, 0.0f, 20.0f)});
    EXPECT_EQ(0.5f, ValueAt(second / 4));
    envelope.SetValue(16.0f);
    EXPECT_EQ(1.6f, envelope.CurrentValue());
    double slope = -1.0, slopeStep = -1.0;
    envelope.GetSlopes(&slope, &slopeStep);
    EXPECT_EQ(0.0, slope);
    EXPECT_EQ(1.0f, ValueAt(second / 2));
}

TEST(ParamEnvelopeSpare, SpareRowReadsBackAsNotANumber)
{
    ParamEnvelope envelope;
    envelope.Configure(ParamTableRow(paramSpare));
    EXPECT_TRUE(std::isnan(envelope.CurrentValue()));
    envelope.SetValue(3.0f);
    float display = 0.0f;
    EXPECT_EQ(S_OK, envelope.GetValue(&display));
    EXPECT_TRUE(std::isnan(display));
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
    std::uint32_t bits;
    std::memcpy(&bits, &display, sizeof bits);
    EXPECT_EQ(0xFFC00000u, bits);
#endif
}

}  // namespace
