// The effect renders plain float arrays, with no COM object or runtime involved:
// the hard frames computed outside the build, ramps held against the law written
// out in the tests, in place and apart, and the cases it passes through.
#include "effect/CrossFeedEffect.h"

#include "support/CrossFeedLaw.h"
#include "support/LawVectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace corvane;

namespace {

// Sample rate handed to every render; the ramp test turns the piece's per-second slopes into
// per-frame steps with r = 1/rate, so at 48000 a slope of 2.0 moves a weight by about 4.17e-5 each
// frame.
constexpr std::uint32_t rate = 48000;

// The internal values that give the weights gL, gR, sL, sR.
PieceParams HeldAt(float gL, float gR, float sL, float sR)
{
    PieceParams piece;
    // Inverse of how the effect reads values: each gain weight is 2 − value, sL is the value
    // unchanged, and sR is 1 − value. For example, HeldAt(1.5, 0.75, 0.25, 0.125) stores 0.5,
    // 1.25, 0.25 and 0.875.
    piece.param[paramGainL].value = 2.0f - gL;
    piece.param[paramGainR].value = 2.0f - gR;
    piece.param[paramPanL].value = sL;
    piece.param[paramPanR].value = 1.0f - sR;
    return piece;
}

// A gain and a share ramping, the share's slope itself changing.
PieceParams Rising()
{
    PieceParams piece = HeldAt(1.5f, 0.75f, 0.25f, 0.125f);
    // Slopes are per second and slopeStep per second squared: the ramp test scales them by 1/rate
    // and 1/rate². So this share slope of 2.0 itself grows by 0.01/48000² every frame.
    piece.param[paramGainL].slope = 0.5;
    piece.param[paramPanL].slope = 2.0;
    piece.param[paramPanL].slopeStep = 0.01;
    return piece;
}

// The left share rising from 0, where a float moves by the smallest steps.
PieceParams ShareRisingFromZero()
{
    PieceParams piece = HeldAt(1.0f, 1.0f, 0.0f, 0.5f);
    // At 48000 frames a second this is 6.25e-5 per frame, starting from an exact 0.
    piece.param[paramPanL].slope = 3.0;
    return piece;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    // Compares representations rather than values, so +0 and −0 count as different, which the
    // signed-zero cases rely on. Sizes are checked first so memcmp never reads past the shorter
    // vector.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(CrossFeedEffectTest, GivesTheBitsComputedOutsideTheBuildForHardFrames)
{
    int checked = 0;
    for (int i = 0; i < lawVectorCount; ++i) {
        const LawVector& v = lawVectors[i];
        // The weights must come back exactly from the internal values they were made from.
        const float gL = FloatOfBits(v.weights[0]);
        const float gR = FloatOfBits(v.weights[1]);
        const float sL = FloatOfBits(v.weights[2]);
        const float sR = FloatOfBits(v.weights[3]);
        const PieceParams piece = HeldAt(gL, gR, sL, sR);
        // 2 − (2 − g) is not g for every float once rounding enters, so rows whose gains or sR
        // cannot be reached through an internal value are skipped. sL is stored as is and always
        // comes back.
        if (2.0f - piece.param[paramGainL].value != gL || 2.0f - piece.param[paramGainR].value != gR ||
            1.0f - piece.param[paramPanR].value != sR)
            continue;  // weights no internal value reaches: the processor tests cover them

        // The frame among others, so that the vector forms see it too.
        std::vector<float> input(2 * 9, 0.25f);
        // The hard frame is frame 4 of nine; every other frame is 0.25 on both channels.
        input[8] = FloatOfBits(v.frame[0]);
        input[9] = FloatOfBits(v.frame[1]);
        std::vector<float> output(input.size());
        RenderCrossFeed(input.data(), output.data(), 9, 2, rate, piece);
        EXPECT_EQ(BitsOfFloat(output[8]), v.output[0]) << v.what;
        EXPECT_EQ(BitsOfFloat(output[9]), v.output[1]) << v.what;
        ++checked;
    }
    EXPECT_GT(checked, lawVectorCount / 2);
}

TEST(CrossFeedEffectTest, RampsFollowTheLawInPlaceAndApart)
{
    struct Case {
        const char* name;
        PieceParams piece;
    };
    const PieceParams rising = Rising();
    const PieceParams fromZero = ShareRisingFromZero();
    const Case cases[] = {
        {"held", HeldAt(1.25f, 0.5f, 0.3f, 0.6f)},
        {"ramping gain and share", rising},
        {"share rising from 0", fromZero},
    };
    for (const Case& c : cases) {
        // One frame, a short run and a long run, each checked against the law.
        for (const std::int32_t frames : {1, 7, 4097}) {
            const std::vector<float> input = TestAudio(2 * static_cast<std::size_t>(frames), 7);
            const double r = 1.0 / rate;
            // The law's state is the piece read the way the effect reads it: four weights, then
            // four per-frame slopes (slope·r), then four per-frame slope changes (slopeStep·r²).
            // Rising's share step 0.01 becomes 0.01/48000² here.
            const auto& p = c.piece.param;
            LawState state{
                2.0f - p[paramGainL].value,      2.0f - p[paramGainR].value,     p[paramPanL].value,
                1.0f - p[paramPanR].value,       p[paramGainL].slope * r,        p[paramGainR].slope * r,
                p[paramPanL].slope * r,          p[paramPanR].slope * r,         p[paramGainL].slopeStep * r * r,
                p[paramGainR].slopeStep * r * r, p[paramPanL].slopeStep * r * r, p[paramPanR].slopeStep * r * r};
            std::vector<float> expected(input.size());
            ApplyCrossFeedLaw(input.data(), expected.data(), frames, state);

            std::vector<float> apart(input.size());
            RenderCrossFeed(input.data(), apart.data(), frames, 2, rate, c.piece);
            std::vector<float> inPlace = input;
            // Same pointer for input and output; the in-place result must carry the same bits as
            // the separate one.
            RenderCrossFeed(inPlace.data(), inPlace.data(), frames, 2, rate, c.piece);
            EXPECT_TRUE(SameBits(apart, expected)) << c.name << ", " << frames << " frames";
            EXPECT_TRUE(SameBits(inPlace, expected)) << c.name << ", " << frames << " frames, in place";
        }
    }
}

TEST(CrossFeedEffectTest, PassesThroughWhenBypassedOrNotStereo)
{
    struct Case {
        const char* name;
        int channels;
        float bypass;
        bool passes;
    };
    // The names say bypass passes audio only above 0.5, so exactly 0.5 still mixes, and one
    // channel passes whatever the bypass value.
    const Case cases[] = {
        {"bypass above 0.5", 2, 1.0f, true},
        {"bypass at 0.5 mixes", 2, 0.5f, false},
        {"mono", 1, 0.0f, true},
    };
    for (const Case& c : cases) {
        PieceParams piece = HeldAt(1.5f, 0.5f, 0.25f, 0.25f);
        piece.param[paramBypass].value = c.bypass;
        const std::vector<float> input = TestAudio(6, 3);
        // Filled with 99 so that output left unwritten can never equal the input.
        std::vector<float> output(input.size(), 99.0f);
        // Six floats either way: 3 stereo frames or 6 mono frames.
        RenderCrossFeed(input.data(), output.data(), 6 / c.channels, c.channels, rate, piece);
        EXPECT_EQ(SameBits(output, input), c.passes) << c.name;
    }
}

TEST(CrossFeedEffectTest, NoFramesWritesNothing)
{
    const float input[2] = {1.0f, 2.0f};
    float output[2] = {5.0f, 6.0f};
    // Zero frames: neither buffer may be touched, so the output keeps 5 and 6.
    RenderCrossFeed(input, output, 0, 2, rate, HeldAt(1.0f, 1.0f, 0.5f, 0.5f));
    EXPECT_EQ(output[0], 5.0f);
    EXPECT_EQ(output[1], 6.0f);
}

// Where RenderCrossFeedPlanar's four buffers lie, in floats from the start of one
// block of memory.
struct PlanarLayout {
    const char* what;
    // Offsets in floats from the start of the shared memory; equal offsets make two buffers the
    // same memory.
    std::size_t inLeft, inRight, outLeft, outRight;
};

// At least the longest run of 4097 frames, so buffers on different multiples of this never
// overlap.
constexpr std::size_t planarRegion = 4100;
const PlanarLayout planarLayouts[] = {
    {"apart", 0, planarRegion, 2 * planarRegion, 3 * planarRegion},
    {"in place", 0, planarRegion, 0, planarRegion},
    {"crossed", 0, planarRegion, planarRegion, 0},
    {"left output on the right input", 0, planarRegion, planarRegion, 2 * planarRegion},
    {"both outputs on one buffer", 0, planarRegion, 2 * planarRegion, 2 * planarRegion},
    {"a mono source", 0, 0, planarRegion, 2 * planarRegion},
};

// Frames of test audio with (0.5, −0) every fifth frame: the sign of that
// frame's right output is the sign of the share sL.
std::vector<float> AudioWithSignedZeros(std::size_t floats)
{
    std::vector<float> audio = TestAudio(floats, 17);
    // Steps ten floats, one pair every fifth frame; i + 1 < size keeps the right sample inside the
    // buffer.
    for (std::size_t i = 0; i + 1 < audio.size(); i += 10) {
        audio[i] = 0.5f;
        audio[i + 1] = -0.0f;
    }
    return audio;
}

TEST(CrossFeedEffectTest, RendersSeparateChannelBuffersWithTheBitsOfInterleavedFrames)
{
    const PieceParams rising = Rising();
    const PieceParams fromZero = ShareRisingFromZero();
    PieceParams bypassed = HeldAt(1.25f, 0.5f, 0.3f, 0.6f);
    bypassed.param[paramBypass].value = 1.0f;
    const struct {
        const char* name;
        PieceParams piece;
    } cases[] = {
        {"held", HeldAt(1.25f, 0.5f, 0.3f, 0.6f)},
        {"held at unity gains", HeldAt(1.0f, 1.0f, 0.2f, 0.2f)},
        {"ramping gain and share", rising},
        {"share rising from 0", fromZero},
        {"share at -0", HeldAt(1.0f, 1.0f, -0.0f, 0.2f)},
        {"bypassed", bypassed},
    };
    // Four regions are enough for the highest offset used, 3·4100, plus 4097 frames.
    const std::vector<float> audio = AudioWithSignedZeros(4 * planarRegion);
    for (const auto& c : cases) {
        for (const std::int32_t frames : {1, 7, 4097}) {
            for (const PlanarLayout& layout : planarLayouts) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << frames << " frames, " << layout.what);
                std::vector<float> memory = audio;
                std::vector<float> interleaved(2 * static_cast<std::size_t>(frames));
                for (std::int32_t k = 0; k < frames; ++k) {
                    interleaved[2 * k] = memory[layout.inLeft + k];
                    interleaved[2 * k + 1] = memory[layout.inRight + k];
                }
                // The reference is the interleaved render, which the ramp test holds to the law,
                // so the planar path only has to match it bit for bit.
                RenderCrossFeed(interleaved.data(), interleaved.data(), frames, 2, rate, c.piece);
                // The left outputs are written first: one output buffer keeps the right.
                std::vector<float> expected = memory;
                // Floats outside the output buffers keep the audio, so a planar write outside them
                // shows up as a mismatch.
                for (std::int32_t k = 0; k < frames; ++k) expected[layout.outLeft + k] = interleaved[2 * k];
                for (std::int32_t k = 0; k < frames; ++k) expected[layout.outRight + k] = interleaved[2 * k + 1];

                float* base = memory.data();
                // All four pointers lie in one vector, so the overlapping layouts really alias.
                RenderCrossFeedPlanar(base + layout.inLeft, base + layout.inRight, base + layout.outLeft,
                                      base + layout.outRight, frames, rate, c.piece);
                EXPECT_TRUE(SameBits(memory, expected));
            }
        }
    }
}

TEST(CrossFeedEffectTest, TellsWhichPiecesRenderAlikeWholeAndInParts)
{
    PieceParams gainSlope = HeldAt(1.25f, 0.5f, 0.3f, 0.6f);
    gainSlope.param[paramGainR].slope = 1.0;
    PieceParams shareStep = HeldAt(1.25f, 0.5f, 0.3f, 0.6f);
    shareStep.param[paramPanR].slopeStep = 1.0;
    PieceParams bypassedSlope = gainSlope;
    bypassedSlope.param[paramBypass].value = 1.0f;
    const struct {
        const char* name;
        PieceParams piece;
        bool alike;
    } cases[] = {
        {"held", HeldAt(1.25f, 0.5f, 0.3f, 0.6f), true},
        {"held with weights of +0", HeldAt(0.0f, 0.0f, 0.0f, 0.0f), true},
        {"a gain's slope", gainSlope, false},
        {"a share's slope step", shareStep, false},
        {"bypassed while a slope runs", bypassedSlope, true},
        {"a share of -0", HeldAt(1.0f, 1.0f, -0.0f, 0.2f), false},
    };
    // Rendered whole, and in two parts that each start from the piece's values.
    const std::int32_t frames = 40, first = 17;
    const std::vector<float> audio = AudioWithSignedZeros(2 * frames);
    for (const auto& c : cases) {
        // The prediction is checked for every case, but the whole and parted renders are compared
        // only where alike is true.
        EXPECT_EQ(RendersAlikeInParts(c.piece), c.alike) << c.name;
        std::vector<float> whole(audio.size()), parts(audio.size());
        RenderCrossFeed(audio.data(), whole.data(), frames, 2, rate, c.piece);
        RenderCrossFeed(audio.data(), parts.data(), first, 2, rate, c.piece);
        // The second part begins 2·17 floats in, on the same piece.
        RenderCrossFeed(audio.data() + 2 * first, parts.data() + 2 * first, frames - first, 2, rate, c.piece);
        if (c.alike) {
            EXPECT_TRUE(SameBits(whole, parts)) << c.name;
        }
    }
    // The first frame of a part keeps a share of −0; the steps after it make it +0.
    const PieceParams negativeZero = HeldAt(1.0f, 1.0f, -0.0f, 0.2f);
    const float frame[4] = {0.5f, -0.0f, 0.5f, -0.0f};
    float out[4];
    // Two identical frames in one call, so the second frame's share has taken one step.
    RenderCrossFeed(frame, out, 2, 2, rate, negativeZero);
    // The right output of (0.5, −0) carries the sign of sL, so it reveals the share's sign at each
    // frame. Because the first and later frames differ, a share of −0 is the case reported as not
    // alike.
    EXPECT_TRUE(std::signbit(out[1]));
    EXPECT_FALSE(std::signbit(out[3]));
}

}  // namespace
