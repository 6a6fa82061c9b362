// The change points of a span are those of the plain walk over every stored
// segment, whatever the envelopes hold: overlapping, reversed, duplicated and
// negative segments, spans at their edges, flushed envelopes and odd rates.
#include "automation/ParamAutomation.h"

#include "support/FakeAutomationOwner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace corvane;

namespace {

constexpr REFERENCE_TIME second = 10000000;

LONGLONG Trunc(double x)
{
    if (x >= 9223372036854775808.0) return std::numeric_limits<LONGLONG>::max();
    if (x <= -9223372036854775808.0) return std::numeric_limits<LONGLONG>::min();
    return static_cast<LONGLONG>(x);
}

// Every multiple of the 20 ms step in [start, end) and every segment start and
// end that converts into it, by looking at each stored segment; sorted.
std::vector<LONGLONG> PlainChangePoints(ParamAutomation* automation, LONG rate, LONGLONG start, LONGLONG end)
{
    std::vector<LONGLONG> points;
    int total = 0;
    for (DWORD i = 0; i < paramCount; ++i) total += automation->Envelope(i)->SegmentCount();
    if (total == 0) return points;
    const LONGLONG step = std::max<LONGLONG>(1, static_cast<LONGLONG>(rate * 0.02));
    const double h = rate / 10000000.0;
    for (LONGLONG g = (start / step) * step + ((start / step) * step < start ? step : 0); g < end; g += step)
        points.push_back(g);
    for (DWORD i = 0; i < paramCount; ++i) {
        const ParamEnvelope* envelope = automation->Envelope(i);
        for (int j = 0; j < envelope->SegmentCount(); ++j) {
            const MP_ENVELOPE_SEGMENT segment = envelope->SegmentAt(j);
            const LONGLONG s = Trunc(segment.rtStart * h + 0.5);
            const LONGLONG e = Trunc(segment.rtEnd * h + 0.5);
            if (start <= s && s < end) points.push_back(s);
            if (start <= e && e < end) points.push_back(e);
        }
    }
    std::sort(points.begin(), points.end());
    return points;
}

std::vector<LONGLONG> Collected(ParamAutomation* automation, LONGLONG start, LONGLONG end)
{
    std::vector<LONGLONG> points;
    EXPECT_EQ(S_OK, automation->CollectChangePoints(start, end, points));
    return points;
}

TEST(ParamAutomationChangePointsTest, MatchTheWalkOverEverySegmentForRandomEnvelopesAndSpans)
{
    const LONG rates[] = {44100, 48000, 96000, 8000, 49, 1};
    std::mt19937 random(5);
    const auto between = [&](LONGLONG low, LONGLONG high) {
        return low + static_cast<LONGLONG>(random() % static_cast<std::uint32_t>(high - low + 1));
    };

    for (const LONG rate : rates) {
        SCOPED_TRACE(testing::Message() << rate << " samples per second");
        FakeAutomationOwner owner;
        ParamAutomation* automation = owner.ParamSource();
        automation->SetSampleRate(rate);

        // Contiguous segments on one parameter, overlapping and reversed ones on
        // others, with boundaries sharing instants, some before 0.
        std::vector<MP_ENVELOPE_SEGMENT> contiguous;
        for (REFERENCE_TIME t = -second; t < 20 * second; t += second / 7)
            contiguous.push_back(MP_ENVELOPE_SEGMENT{t, t + second / 7, 0.0f, 1.0f, MP_CURVE_LINEAR, 0});
        ASSERT_EQ(S_OK, automation->AddEnvelope(1, static_cast<DWORD>(contiguous.size()), contiguous.data()));
        for (DWORD index = 2; index < paramCount; ++index) {
            std::vector<MP_ENVELOPE_SEGMENT> mixed;
            for (int j = 0; j < 60; ++j) {
                const REFERENCE_TIME a = between(-second, 20 * second) / 1000 * 1000;
                const REFERENCE_TIME b = between(-second, 20 * second);
                mixed.push_back(MP_ENVELOPE_SEGMENT{a, j % 5 == 0 ? a : b, 0.0f, 1.0f, MP_CURVE_LINEAR, 0});
            }
            mixed.push_back(mixed.front());  // a duplicate, stored once
            ASSERT_EQ(S_OK, automation->AddEnvelope(index, static_cast<DWORD>(mixed.size()), mixed.data()));
        }
        ASSERT_EQ(S_OK, automation->FlushEnvelope(4, 3 * second, 5 * second));  // takes some out of the middle

        for (int span = 0; span < 300; ++span) {
            const LONGLONG start = between(-2 * rate, 22 * rate);
            const LONGLONG end = start + between(0, rate / 2 + 1);
            SCOPED_TRACE(testing::Message() << "span [" << start << ", " << end << ")");
            EXPECT_EQ(PlainChangePoints(automation, rate, start, end), Collected(automation, start, end));
        }
    }
}

// A stream asks for one span after another; its boundaries are searched from
// where the previous span ended. Spans running on, a seek back, a seek far ahead
// and segments added and flushed between spans must all give the plain walk's points.
TEST(ParamAutomationChangePointsTest, ConsecutiveSpansOfAStreamMatchTheWalkThroughSeeksAndEdits)
{
    FakeAutomationOwner owner;
    ParamAutomation* automation = owner.ParamSource();
    const LONG rate = 44100;
    automation->SetSampleRate(rate);
    std::vector<MP_ENVELOPE_SEGMENT> contiguous;
    for (REFERENCE_TIME t = 0; t < 30 * second; t += second / 40)
        contiguous.push_back(MP_ENVELOPE_SEGMENT{t, t + second / 40, 0.0f, 1.0f, MP_CURVE_LINEAR, 0});
    ASSERT_EQ(S_OK, automation->AddEnvelope(0xFFFFFFFF, static_cast<DWORD>(contiguous.size()), contiguous.data()));

    std::mt19937 random(11);
    LONGLONG position = 0;
    for (int span = 0; span < 2000; ++span) {
        if (span == 500) position = 3 * rate;    // seek back
        if (span == 900) position = 25 * rate;   // seek far ahead
        if (span == 1200) position = -rate / 3;  // before every segment
        if (span == 1400) {
            MP_ENVELOPE_SEGMENT extra{2 * second + 123, 2 * second + 98765, 0.0f, 1.0f, MP_CURVE_LINEAR, 0};
            ASSERT_EQ(S_OK, automation->AddEnvelope(2, 1, &extra));
        }
        if (span == 1600) {
            ASSERT_EQ(S_OK, automation->FlushEnvelope(5, second, 4 * second));
        }
        const LONGLONG length = static_cast<LONGLONG>(random() % 1200);
        SCOPED_TRACE(testing::Message() << "span " << span << " [" << position << ", " << position + length << ")");
        ASSERT_EQ(PlainChangePoints(automation, rate, position, position + length),
                  Collected(automation, position, position + length));
        position += length;
    }
}

TEST(ParamAutomationChangePointsTest, BoundariesAtTheEdgesOfTheSpanAndAfterFlushes)
{
    FakeAutomationOwner owner;
    ParamAutomation* automation = owner.ParamSource();
    // 1 s to 2 s at 44,100 frames per second: boundaries 44,100 and 88,200.
    MP_ENVELOPE_SEGMENT segments[] = {{second, 2 * second, 0.0f, 1.0f, MP_CURVE_LINEAR, 0},
                                      {2 * second, second, 0.0f, 1.0f, MP_CURVE_LINEAR, 0}};
    ASSERT_EQ(S_OK, automation->AddEnvelope(3, 2, segments));

    // A boundary at start belongs to the span, one at end does not; periodic
    // points are multiples of 882.
    EXPECT_EQ((std::vector<LONGLONG>{44100, 44100, 44100, 44982}), Collected(automation, 44100, 45000));
    EXPECT_EQ((std::vector<LONGLONG>{43218}), Collected(automation, 43000, 44100));
    EXPECT_EQ((std::vector<LONGLONG>{88200, 88200, 88200}), Collected(automation, 88200, 88201));

    ASSERT_EQ(S_OK, automation->FlushEnvelope(3, 0, 3 * second));  // overlaps both: both go
    EXPECT_TRUE(Collected(automation, 0, 100000).empty());
}

TEST(ParamAutomationChangePointsTest, TheListIsSizedForWhatLandsInTheSpanNotForEveryStoredSegment)
{
    FakeAutomationOwner owner;
    ParamAutomation* automation = owner.ParamSource();
    std::vector<MP_ENVELOPE_SEGMENT> many;
    for (REFERENCE_TIME t = 0; t < 10000 * second / 100; t += second / 100)
        many.push_back(MP_ENVELOPE_SEGMENT{t, t + second / 100, 0.0f, 1.0f, MP_CURVE_LINEAR, 0});
    ASSERT_EQ(S_OK, automation->AddEnvelope(0xFFFFFFFF, static_cast<DWORD>(many.size()), many.data()));

    // 441 frames from 0: boundaries at 0 (start of the first segment) for every
    // parameter, and the periodic point 0; 441 (the first end) is not before 441.
    std::vector<LONGLONG> points;
    ASSERT_EQ(S_OK, automation->CollectChangePoints(0, 441, points));
    EXPECT_EQ(std::vector<LONGLONG>(paramCount + 1, 0), points);
    EXPECT_LT(points.capacity(), 100u);
}

// Segments on whole seconds cut the stream on whole seconds' worth of frames, and
// the frame there is evaluated at that very second, at both common rates.
TEST(ParamAutomationChangePointsTest, WholeSecondBoundariesLandOnTheirOwnFrameAndAreEvaluatedThere)
{
    for (const LONG rate : {44100, 48000}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        FakeAutomationOwner owner;
        ParamAutomation* automation = owner.ParamSource();
        automation->SetSampleRate(rate);
        // GainL jumps to display 2k at k seconds, k = 1, 2, 3, and holds until k + 1.
        for (LONGLONG k = 1; k <= 3; ++k) {
            MP_ENVELOPE_SEGMENT segment{k * second, (k + 1) * second, 2.0f * k, 2.0f * k, MP_CURVE_JUMP, 0};
            ASSERT_EQ(S_OK, automation->AddEnvelope(2, 1, &segment));  // GainL
        }

        std::vector<LONGLONG> boundaries;
        bool holdsSegments = false;
        ASSERT_EQ(S_OK,
                  automation->Envelope(2)->AppendBoundaries(rate / 10000000.0, 0, 5 * rate, boundaries, holdsSegments));
        std::sort(boundaries.begin(), boundaries.end());
        const LONGLONG r = rate;
        EXPECT_EQ((std::vector<LONGLONG>{r, 2 * r, 2 * r, 3 * r, 3 * r, 4 * r}), boundaries);

        for (LONGLONG k = 2; k <= 3; ++k) {
            float display = 0.0f;
            ASSERT_EQ(S_OK, automation->UpdateAtSample(k * rate - 1));
            ASSERT_EQ(S_OK, automation->GetParam(2, &display));
            EXPECT_EQ(2.0f * (k - 1), display) << "the frame before " << k << " s";
            ASSERT_EQ(S_OK, automation->UpdateAtSample(k * rate));
            ASSERT_EQ(S_OK, automation->GetParam(2, &display));
            EXPECT_EQ(2.0f * k, display) << "the frame at " << k << " s";
        }
    }
}

}  // namespace
