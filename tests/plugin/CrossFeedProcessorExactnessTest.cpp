// Process gives the bits of the plain cross-feed law written out in the test, for
// held weights and for ramps of every shape, including weights that start at 0
// or cross it, over lengths 0, 1, odd and long, at unaligned offsets.
#include "plugin/CrossFeedProcessor.h"

#include "effect/ParamTable.h"
#include "support/CrossFeedLaw.h"
#include "support/FakeAutomationOwner.h"
#include "support/FakeMediaSample.h"
#include "support/LawVectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace corvane;

namespace {

// Each rate and time constant below is tied to this 44100 rate.
constexpr LONG rate = 44100;
// Bytes per stereo frame: two 32-bit floats.
constexpr LONG stereoBlock = 8;
// REFERENCE_TIME counts 100-ns units, so one second is 10,000,000 of them.
constexpr REFERENCE_TIME second = 10000000;
constexpr REFERENCE_TIME millisecond = 10000;
// Curve value 0 is used here only as a marker for "set directly", and Apply handles it separately.
constexpr MP_CURVE_TYPE held = static_cast<MP_CURVE_TYPE>(0);

// One parameter, in display units: held at `from`, or a segment from `from` to
// `to` of the given shape over [0, length].
struct Setting {
    DWORD index;
    MP_CURVE_TYPE curve;  // `held` for a value set directly
    float from;
    float to;
    // The segment's end time, in 100-ns units, from a start at 0.
    REFERENCE_TIME length;
};

struct Case {
    const char* name;
    std::vector<Setting> settings;
    LONGLONG position;  // the frame at which the envelopes are evaluated
};

// Display ranges as used here: gains 0 to 20 map to 0 to 2, and pans 0 to 50 map to 0 to 1. So
// GainL at 0 gives gL = 2 − 0 and a squared gain of 4, while GainR at 20 gives 0.
const Case cases[] = {
    {"defaults held", {}, 0},
    {"extremes held: gains 4 and 0, identity shares",
     {{paramGainL, held, 0.0f, 0, 0},
      {paramGainR, held, 20.0f, 0, 0},
      {paramPanL, held, 0.0f, 0, 0},
      {paramPanR, held, 50.0f, 0, 0}},
     0},
    {"PanL held at -0", {{paramPanL, held, -0.0f, 0, 0}}, 0},
    {"linear ramps on all four, away from 0",
     {{paramGainL, MP_CURVE_LINEAR, 0.0f, 20.0f, second},
      {paramGainR, MP_CURVE_LINEAR, 20.0f, 0.0f, second},
      {paramPanL, MP_CURVE_LINEAR, 10.0f, 40.0f, second},
      {paramPanR, MP_CURVE_LINEAR, 40.0f, 10.0f, second}},
     10000},
    {"square ramps on all four",
     {{paramGainL, MP_CURVE_SQUARE, 3.0f, 17.0f, second},
      {paramGainR, MP_CURVE_SQUARE, 15.0f, 5.0f, second},
      {paramPanL, MP_CURVE_SQUARE, 5.0f, 45.0f, second},
      {paramPanR, MP_CURVE_SQUARE, 45.0f, 5.0f, second}},
     30000},
    {"inverse-square ramps on all four",
     {{paramGainL, MP_CURVE_INVSQUARE, 3.0f, 17.0f, second},
      {paramGainR, MP_CURVE_INVSQUARE, 15.0f, 5.0f, second},
      {paramPanL, MP_CURVE_INVSQUARE, 5.0f, 45.0f, second},
      {paramPanR, MP_CURVE_INVSQUARE, 45.0f, 5.0f, second}},
     30000},
    {"sL starting at 0 and rising", {{paramPanL, MP_CURVE_LINEAR, 0.0f, 50.0f, second}}, 0},
    {"gL starting at 0 and rising", {{paramGainL, MP_CURVE_LINEAR, 20.0f, 0.0f, second}}, 0},
    // Steep segments over 1 ms: the weight is a few thousand increments from 0.
    {"sL crossing 0", {{paramPanL, MP_CURVE_LINEAR, 50.0f, -50.0f, millisecond}}, 22},
    {"gL crossing 0", {{paramGainL, MP_CURVE_LINEAR, 19.0f, 21.0f, millisecond}}, 22},
    // Over 0.1 ms, evaluated one frame in: sR about 0.01 with a growing increment.
    {"sR crossing 0 on a square ramp", {{paramPanR, MP_CURVE_SQUARE, 0.0f, 960.0f, millisecond / 10}}, 1},
    {"one weight crossing 0 beside held and ramping ones",
     {{paramGainR, MP_CURVE_LINEAR, 0.0f, 20.0f, second}, {paramPanL, MP_CURVE_LINEAR, 50.0f, -50.0f, millisecond}},
     22},
    {"sine segment: no slopes",
     {{paramPanL, MP_CURVE_SINE, 0.0f, 50.0f, second}, {paramGainL, MP_CURVE_SINE, 5.0f, 15.0f, second}},
     100},
};

// Lengths around the 8-frame mark, plus a long one; 4097 is the longest, which sets the size of
// the test audio.
const LONG lengths[] = {0, 1, 2, 3, 7, 8, 9, 31, 1000, 4097};
// Offset 12 is not a whole number of stereo frames, while 8 and 24 are.
const LONG byteOffsets[] = {0, 8, 12, 24};

// The law's starting state as Process reads it from the automation: weights from
// the current values, increments from the slopes divided by the rate once more.
LawState LawStateOf(ParamAutomation* automation)
{
    // Used once for the slopes and squared for their steps.
    const double r = 1.0 / rate;
    const auto current = [&](DWORD index) { return automation->Envelope(index)->CurrentValue(); };
    double slope[paramCount] = {}, slopeStep[paramCount] = {};
    // Covers the four weight parameters from GainR to PanL; other rows keep zero slope.
    for (DWORD i = paramGainR; i <= paramPanL; ++i) {
        const ParamMotion motion = automation->Envelope(i)->Motion();
        slope[i] = motion.slope;
        slopeStep[i] = motion.slopeStep;
    }
    // Field order is gL, gR, sL, sR, their increments, then the increments' steps. For a
    // full-range pan over one second, the increment is (1/44100)/44100 per frame.
    return LawState{2.0f - current(paramGainL),    2.0f - current(paramGainR),   current(paramPanL),
                    1.0f - current(paramPanR),     slope[paramGainL] * r,        slope[paramGainR] * r,
                    slope[paramPanL] * r,          slope[paramPanR] * r,         slopeStep[paramGainL] * r * r,
                    slopeStep[paramGainR] * r * r, slopeStep[paramPanL] * r * r, slopeStep[paramPanR] * r * r};
}

void Apply(ParamAutomation* automation, const Setting& setting)
{
    // A held setting writes the display value directly; no envelope is added.
    if (setting.curve == held) {
        ASSERT_EQ(S_OK, automation->SetParam(setting.index, setting.from));
        return;
    }
    MP_ENVELOPE_SEGMENT segment{0, setting.length, setting.from, setting.to, setting.curve, 0};
    // An ASSERT failure here returns only from Apply, and the loop in the test goes on.
    ASSERT_EQ(S_OK, automation->AddEnvelope(setting.index, 1, &segment));
}

TEST(CrossFeedProcessorExactnessTest, ProcessMatchesThePlainLawBitForBitForHeldAndRampingWeights)
{
    // Enough interleaved stereo audio for the longest length.
    const std::vector<float> audio = TestAudio(2 * 4097, 3);
    for (const Case& c : cases) {
        FakeAutomationOwner owner;
        ParamAutomation* automation = owner.ParamSource();
        CrossFeedProcessor processor;
        processor.SetParamSource(automation);
        *processor.InputFormat() =
            WAVEFORMATEX{WAVE_FORMAT_IEEE_FLOAT, 2, rate, rate * stereoBlock, stereoBlock, 32, 0};
        *processor.OutputFormat() = *processor.InputFormat();
        // Bypass off, or Process would copy instead of mixing.
        ASSERT_EQ(S_OK, automation->SetParam(paramBypass, 0.0f));
        for (const Setting& setting : c.settings) Apply(automation, setting);
        // The envelopes are evaluated once per case, before the law's state is read, so both paths
        // start from the same weights.
        ASSERT_EQ(S_OK, automation->UpdateAtSample(c.position));
        const LawState law = LawStateOf(automation);

        for (const LONG frames : lengths) {
            for (const LONG offset : byteOffsets) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << frames << " frames at byte " << offset);
                const std::size_t bytes = static_cast<std::size_t>(frames) * stereoBlock;
                // 32 spare bytes hold the largest offset, 24, with room past the window. The whole
                // buffer is compared, so a write outside the window also fails the match.
                const LONG size = static_cast<LONG>(bytes) + 32;

                FakeMediaSample expected(size);
                std::memcpy(expected.Buffer() + offset, audio.data(), bytes);
                float* reference = reinterpret_cast<float*>(expected.Buffer() + offset);
                // The reference is computed in place at the same offset, so its bytes outside the
                // window stay as they were.
                ApplyCrossFeedLaw(reference, reference, frames, law);

                FakeMediaSample inPlace(size);
                std::memcpy(inPlace.Buffer() + offset, audio.data(), bytes);
                SampleWindow window{frames, offset, &inPlace, FALSE};
                ASSERT_EQ(S_OK, processor.Process(c.position, &window, &window));
                // The in-place path uses one window as both input and output.
                EXPECT_EQ(0, std::memcmp(expected.Buffer(), inPlace.Buffer(), static_cast<std::size_t>(size)));

                FakeMediaSample source(size), target(size);
                // The source window sits at offset 0 while the target sits at the tested offset,
                // so input and output alignment differ.
                std::memcpy(source.Buffer(), audio.data(), bytes);
                SampleWindow input{frames, 0, &source, FALSE}, output{frames, offset, &target, FALSE};
                ASSERT_EQ(S_OK, processor.Process(c.position, &input, &output));
                // Bytes outside the target window must match the untouched margins of the expected
                // buffer, so this relies on fresh FakeMediaSamples of equal size having the same
                // contents there.
                EXPECT_EQ(0, std::memcmp(expected.Buffer(), target.Buffer(), static_cast<std::size_t>(size)));
            }
        }
    }
}

// The law written out for the tests, and Process, against bits computed outside the
// build: the frame-by-frame reference must not share a fault with the build it checks.
TEST(CrossFeedProcessorExactnessTest, TheLawAndProcessGiveTheBitsComputedOutsideTheBuildForHardFrames)
{
    // The same frame repeated, so held weights must give identical bits on every frame.
    constexpr LONG frames = 5;
    for (int v = 0; v < lawVectorCount; ++v) {
        const LawVector& vector = lawVectors[v];
        SCOPED_TRACE(testing::Message() << "row " << v << ": " << vector.what);
        FakeAutomationOwner owner;
        ParamAutomation* automation = owner.ParamSource();
        CrossFeedProcessor processor;
        processor.SetParamSource(automation);
        *processor.InputFormat() =
            WAVEFORMATEX{WAVE_FORMAT_IEEE_FLOAT, 2, rate, rate * stereoBlock, stereoBlock, 32, 0};
        *processor.OutputFormat() = *processor.InputFormat();
        ASSERT_EQ(S_OK, automation->SetParam(paramBypass, 0.0f));
        const DWORD settings[] = {paramGainL, paramGainR, paramPanL, paramPanR};
        // The display values are given as bit patterns, so the exact float reaches SetParam.
        for (int i = 0; i < 4; ++i) ASSERT_EQ(S_OK, automation->SetParam(settings[i], FloatOfBits(vector.displays[i])));
        ASSERT_EQ(S_OK, automation->UpdateAtSample(0));
        const LawState law = LawStateOf(automation);
        // The weights are compared bit for bit before any audio, so a mapping fault is reported
        // apart from a mixing fault.
        ASSERT_EQ(vector.weights[0], BitsOfFloat(law.gL));
        ASSERT_EQ(vector.weights[1], BitsOfFloat(law.gR));
        ASSERT_EQ(vector.weights[2], BitsOfFloat(law.sL));
        ASSERT_EQ(vector.weights[3], BitsOfFloat(law.sR));

        float byLaw[2];
        const float frame[2] = {FloatOfBits(vector.frame[0]), FloatOfBits(vector.frame[1])};
        // One frame through the law, in a separate output buffer.
        ApplyCrossFeedLaw(frame, byLaw, 1, law);
        EXPECT_EQ(vector.output[0], BitsOfFloat(byLaw[0]));
        EXPECT_EQ(vector.output[1], BitsOfFloat(byLaw[1]));

        FakeMediaSample sample(frames * stereoBlock);
        float* audio = reinterpret_cast<float*>(sample.Buffer());
        // Five copies of the frame, written interleaved.
        for (LONG k = 0; k < frames; ++k) std::memcpy(audio + 2 * k, frame, sizeof frame);
        SampleWindow window{frames, 0, &sample, FALSE};
        ASSERT_EQ(S_OK, processor.Process(0, &window, &window));
        // Every frame must come out with the vector's bits, not only the first.
        for (LONG k = 0; k < frames; ++k) {
            EXPECT_EQ(vector.output[0], BitsOfFloat(audio[2 * k])) << "frame " << k;
            EXPECT_EQ(vector.output[1], BitsOfFloat(audio[2 * k + 1])) << "frame " << k;
        }
    }
}

}  // namespace
