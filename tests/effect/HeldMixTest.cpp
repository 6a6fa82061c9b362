// Every form of the held-weight mix that this processor can run, on interleaved
// frames and on separate channel buffers, gives the bits of the plain cross-feed
// law with weights that do not move.
#include "effect/HeldMix.h"

#include "support/CrossFeedLaw.h"
#include "support/LawVectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace corvane;

namespace {

// One row of held weights; the name is shown in failure traces.
struct Weights {
    const char* name;
    float gL, gR, sL, sR;
};

// Held weights as Process forms them: gains 2 − Gain, sR = 1 − PanR.
const Weights weightTable[] = {
    {"defaults", 1.0f, 1.0f, 0.2f, 1.0f - 0.8f},
    {"identity mix", 1.0f, 1.0f, 0.0f, 0.0f},
    {"channels swapped", 1.0f, 1.0f, 1.0f, 1.0f},
    {"gains at 4 and silence", 2.0f, 0.0f, 0.3f, 0.7f},
    {"odd weights", 1.7320508f, 0.31622776f, 0.123456789f, 0.987654321f},
    {"negative gains past the range", -0.25f, -1.5f, 0.5f, 0.5f},
    {"tiny weights", 1.0e-20f, 3.0e-30f, 1.0e-38f, 1.4e-45f},
    {"shares outside 0 to 1", 1.25f, 0.75f, -0.5f, 1.5f},
    {"squares that are subnormal floats", 0x1p-70f, -0x1p-72f, 0.5f, 0.25f},
    {"one square a float, one not", 1.0f, 0.9f, 0.2f, 0.2f},
};

// From zero through short runs on either side of 4 and 8 frames up to long runs, covering the
// vector groups and their tails.
const LONG lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 31, 1000, 4097};
// Every offset is a multiple of 4, so floats keep their own alignment while the frames start at
// different places in the buffer.
const LONG byteOffsets[] = {0, 4, 8, 12, 24};

TEST(HeldMixTest, EveryFormMatchesTheLawBitForBitOverWeightsLengthsAndOffsets)
{
    // Four slots to fill; the returned count says how many forms exist, and at least one must.
    HeldMixForm forms[4];
    const int formCount = AvailableHeldMixForms(forms);
    ASSERT_GE(formCount, 1);
    // Room for the longest run of 4097 frames, which the mixes read from the start.
    const std::vector<float> audio = TestAudio(2 * 4097 + 16, 7);

    for (int f = 0; f < formCount; ++f) {
        for (const Weights& w : weightTable) {
            // All slopes and slope steps are 0, so the law's weights never move.
            const LawState law{w.gL, w.gR, w.sL, w.sR, 0, 0, 0, 0, 0, 0, 0, 0};
            const HeldWeights held = HeldWeights::Of(w.gL, w.gR, w.sL, w.sR);
            for (const LONG frames : lengths) {
                for (const LONG offset : byteOffsets) {
                    SCOPED_TRACE(testing::Message()
                                 << forms[f].name << ", " << w.name << ", " << frames << " frames at byte " << offset);
                    // Eight bytes per stereo frame of two floats.
                    const std::size_t bytes = static_cast<std::size_t>(frames) * 8;
                    // 64 spare bytes cover the largest offset and a tail. They stay zero in all
                    // three buffers, so comparing the whole buffer catches any write before or
                    // after the frames.
                    std::vector<unsigned char> expected(bytes + 64), inPlace(bytes + 64), apart(bytes + 64);
                    std::memcpy(expected.data() + offset, audio.data(), bytes);
                    std::memcpy(inPlace.data() + offset, audio.data(), bytes);
                    float* reference = reinterpret_cast<float*>(expected.data() + offset);
                    // The law runs in place on the reference buffer, matching the first form call
                    // below.
                    ApplyCrossFeedLaw(reference, reference, frames, law);

                    float* same = reinterpret_cast<float*>(inPlace.data() + offset);
                    forms[f].mix(same, same, frames, held);
                    EXPECT_EQ(0, std::memcmp(expected.data(), inPlace.data(), expected.size()));

                    // The source is the unshifted audio while the destination is shifted, so input
                    // and output start at different offsets.
                    forms[f].mix(audio.data(), reinterpret_cast<float*>(apart.data() + offset), frames, held);
                    EXPECT_EQ(0, std::memcmp(expected.data(), apart.data(), expected.size()));
                }
            }
        }
    }
}

// Five copies of each frame: the vector forms' groups and their plain tail.
TEST(HeldMixTest, EveryFormGivesTheBitsComputedOutsideTheBuildForHardFrames)
{
    constexpr LONG frames = 5;
    HeldMixForm forms[4];
    const int formCount = AvailableHeldMixForms(forms);
    for (int f = 0; f < formCount; ++f) {
        for (int v = 0; v < lawVectorCount; ++v) {
            const LawVector& vector = lawVectors[v];
            SCOPED_TRACE(testing::Message() << forms[f].name << ", row " << v << ": " << vector.what);
            // Weights go straight from the table's bits, not through internal values as in the
            // effect test, so every row is run.
            const HeldWeights held = HeldWeights::Of(FloatOfBits(vector.weights[0]), FloatOfBits(vector.weights[1]),
                                                     FloatOfBits(vector.weights[2]), FloatOfBits(vector.weights[3]));
            std::vector<float> source(2 * frames), inPlace(2 * frames), apart(2 * frames);
            for (LONG k = 0; k < frames; ++k) {
                source[2 * k] = FloatOfBits(vector.frame[0]);
                source[2 * k + 1] = FloatOfBits(vector.frame[1]);
            }
            inPlace = source;
            // In place and apart must both give the table's bits on every one of the five frames.
            forms[f].mix(inPlace.data(), inPlace.data(), frames, held);
            forms[f].mix(source.data(), apart.data(), frames, held);
            for (LONG k = 0; k < frames; ++k) {
                EXPECT_EQ(vector.output[0], BitsOfFloat(inPlace[2 * k])) << "frame " << k;
                EXPECT_EQ(vector.output[1], BitsOfFloat(inPlace[2 * k + 1])) << "frame " << k;
                EXPECT_EQ(vector.output[0], BitsOfFloat(apart[2 * k])) << "frame " << k;
                EXPECT_EQ(vector.output[1], BitsOfFloat(apart[2 * k + 1])) << "frame " << k;
            }
        }
    }
}

TEST(HeldMixTest, OverlappingButShiftedMemoryIsMixedFrameByFrame)
{
    // dst one frame ahead of src: each frame reads what the previous frame wrote.
    const std::vector<float> audio = TestAudio(2 * 37, 11);
    // Held weights: all slopes and steps are 0.
    const LawState law{1.5f, 0.5f, 0.25f, 0.125f, 0, 0, 0, 0, 0, 0, 0, 0};
    // 38 frames: 37 mixed frames plus the one-frame shift of the output.
    std::vector<float> expected(2 * 38), actual(2 * 38);
    std::memcpy(expected.data(), audio.data(), audio.size() * sizeof(float));
    std::memcpy(actual.data(), audio.data(), audio.size() * sizeof(float));

    // The law on the same overlapping pointers gives the frame-by-frame result, including the last
    // frame written past the input.
    ApplyCrossFeedLaw(expected.data(), expected.data() + 2, 37, law);
    MixHeld(actual.data(), actual.data() + 2, 37, HeldWeights::Of(1.5f, 0.5f, 0.25f, 0.125f));
    EXPECT_EQ(0, std::memcmp(expected.data(), actual.data(), expected.size() * sizeof(float)));
}

// Where the planar forms' four buffers lie in one block of memory: in regions of
// the frames' length and a gap (inLeft, inRight, outLeft, outRight), each moved on
// by a few floats where `skew` says so. Each output is the same memory as an input
// or apart from both.
struct PlanarLayout {
    const char* what;
    std::size_t region[4];
    std::size_t skew[4];
};

// Skews up to 3 floats fit because each region is the run length plus 8 floats.
const PlanarLayout planarLayouts[] = {
    {"apart", {0, 1, 2, 3}, {}},
    {"in place", {0, 1, 0, 1}, {}},
    {"crossed", {0, 1, 1, 0}, {}},
    {"both outputs on one buffer", {0, 1, 2, 2}, {}},
    {"one input buffer, one output buffer", {0, 0, 1, 1}, {}},
    {"all on one buffer", {0, 0, 0, 0}, {}},
    {"unaligned, apart", {0, 1, 2, 3}, {1, 3, 2, 1}},
};

// The four buffers' places, in floats from the start of the memory, for `frames` frames.
struct PlanarPlaces {
    std::size_t inLeft, inRight, outLeft, outRight, memory;
};

PlanarPlaces PlacesOf(const PlanarLayout& layout, LONG frames)
{
    // For example, 7 frames give regions of 15 floats, so "unaligned, apart" puts outLeft at 2·15
    // + 2 = 32 in 60 floats of memory.
    const std::size_t region = static_cast<std::size_t>(frames) + 8;
    const auto at = [&](int i) { return layout.region[i] * region + layout.skew[i]; };
    return {at(0), at(1), at(2), at(3), 4 * region};
}

// The memory a planar mix leaves: the law's outputs of the interleaved frames,
// the left outputs written before the right ones.
std::vector<float> PlanarExpected(const std::vector<float>& memory, const PlanarPlaces& at, LONG frames,
                                  const LawState& law)
{
    std::vector<float> interleaved(2 * static_cast<std::size_t>(frames)), mixed(interleaved.size());
    for (LONG k = 0; k < frames; ++k) {
        interleaved[2 * k] = memory[at.inLeft + k];
        interleaved[2 * k + 1] = memory[at.inRight + k];
    }
    ApplyCrossFeedLaw(interleaved.data(), mixed.data(), frames, law);
    std::vector<float> expected = memory;
    for (LONG k = 0; k < frames; ++k) expected[at.outLeft + k] = mixed[2 * k];
    // Written after the left outputs, so where both outputs share a buffer the right outputs
    // remain, as the forms must leave them.
    for (LONG k = 0; k < frames; ++k) expected[at.outRight + k] = mixed[2 * k + 1];
    return expected;
}

TEST(HeldMixTest, EveryPlanarFormMatchesTheLawOverWeightsLengthsAndBufferLayouts)
{
    PlanarHeldMixForm forms[4];
    const int formCount = AvailablePlanarHeldMixForms(forms);
    ASSERT_GE(formCount, 1);
    // Enough floats for the largest memory, 4·(4097 + 8), used at 4097 frames.
    const std::vector<float> audio = TestAudio(4 * (4097 + 8), 5);
    for (int f = 0; f < formCount; ++f) {
        for (const Weights& w : weightTable) {
            const LawState law{w.gL, w.gR, w.sL, w.sR, 0, 0, 0, 0, 0, 0, 0, 0};
            const HeldWeights held = HeldWeights::Of(w.gL, w.gR, w.sL, w.sR);
            for (const LONG frames : lengths) {
                for (const PlanarLayout& layout : planarLayouts) {
                    SCOPED_TRACE(testing::Message()
                                 << forms[f].name << ", " << w.name << ", " << frames << " frames, " << layout.what);
                    const PlanarPlaces at = PlacesOf(layout, frames);
                    // Each layout starts from the same audio, cut to the memory PlacesOf asks for.
                    std::vector<float> memory(audio.begin(), audio.begin() + at.memory);
                    const std::vector<float> expected = PlanarExpected(memory, at, frames, law);
                    float* base = memory.data();
                    forms[f].mix(base + at.inLeft, base + at.inRight, base + at.outLeft, base + at.outRight, frames,
                                 held);
                    // Comparing all of memory also checks that no float outside the output buffers
                    // changes.
                    EXPECT_EQ(0, std::memcmp(expected.data(), memory.data(), memory.size() * sizeof(float)));
                }
            }
        }
    }
}

TEST(HeldMixTest, EveryPlanarFormGivesTheBitsComputedOutsideTheBuildForHardFrames)
{
    // Nine copies of each frame: a group of the widest form and a plain tail.
    constexpr LONG frames = 9;
    PlanarHeldMixForm forms[4];
    const int formCount = AvailablePlanarHeldMixForms(forms);
    for (int f = 0; f < formCount; ++f) {
        for (int v = 0; v < lawVectorCount; ++v) {
            const LawVector& vector = lawVectors[v];
            SCOPED_TRACE(testing::Message() << forms[f].name << ", row " << v << ": " << vector.what);
            const HeldWeights held = HeldWeights::Of(FloatOfBits(vector.weights[0]), FloatOfBits(vector.weights[1]),
                                                     FloatOfBits(vector.weights[2]), FloatOfBits(vector.weights[3]));
            // The outputs are the input buffers, so this covers the in-place planar case.
            std::vector<float> left(frames, FloatOfBits(vector.frame[0])), right(frames, FloatOfBits(vector.frame[1]));
            forms[f].mix(left.data(), right.data(), left.data(), right.data(), frames, held);
            for (LONG k = 0; k < frames; ++k) {
                EXPECT_EQ(vector.output[0], BitsOfFloat(left[k])) << "frame " << k;
                EXPECT_EQ(vector.output[1], BitsOfFloat(right[k])) << "frame " << k;
            }
        }
    }
}

TEST(HeldMixTest, PlanarBuffersOverlappingInPartAreMixedFrameByFrame)
{
    // The left output one frame ahead of the left input: each frame reads the
    // left output the previous frame wrote.
    const std::vector<float> audio = TestAudio(2 * 40, 13);
    const LawState law{1.5f, 0.5f, 0.25f, 0.125f, 0, 0, 0, 0, 0, 0, 0, 0};
    // 40 floats per channel leave room past the 37 frames for the shifted left output.
    std::vector<float> left(audio.begin(), audio.begin() + 40), right(audio.begin() + 40, audio.end());
    std::vector<float> expectedLeft = left, expectedRight = right;
    // Built one frame at a time so that each left input already holds the value the previous frame
    // wrote to k + 1, while the right output goes back in place.
    for (LONG k = 0; k < 37; ++k) {
        float frame[2] = {expectedLeft[k], expectedRight[k]};
        ApplyCrossFeedLaw(frame, frame, 1, law);
        expectedLeft[k + 1] = frame[0];
        expectedRight[k] = frame[1];
    }
    // The left output is the left input moved one float on, so frame k overwrites left[k + 1]
    // before frame k + 1 reads it.
    MixHeldPlanar(left.data(), right.data(), left.data() + 1, right.data(), 37,
                  HeldWeights::Of(1.5f, 0.5f, 0.25f, 0.125f));
    EXPECT_EQ(0, std::memcmp(expectedLeft.data(), left.data(), left.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(expectedRight.data(), right.data(), right.size() * sizeof(float)));
}

}  // namespace
