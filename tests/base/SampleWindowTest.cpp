// The sample window: its cleared state, where its data starts, and how its
// silence flag reaches the host's sample.
#include "base/SampleWindow.h"

#include "support/FakeMediaSample.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

TEST(SampleWindow, ClearLeavesNoFramesNoOffsetNoSampleAndNoSilence)
{
    FakeMediaSample sample(64);
    // Each field starts set, so the checks below can only pass if Clear resets every one of them.
    SampleWindow window{12, 8, &sample, TRUE};
    window.Clear();
    EXPECT_EQ(0, window.frameCount);
    EXPECT_EQ(0, window.byteOffset);
    EXPECT_EQ(nullptr, window.sample);
    EXPECT_EQ(FALSE, window.IsSilent());
}

TEST(SampleWindow, DataPointsAtTheFrameThatTheByteOffsetNames)
{
    const LONG blockAlign = 8;  // stereo float
    FakeMediaSample sample(10 * blockAlign);
    SampleWindow window;
    window.sample = &sample;
    // Three frames of eight bytes each: byteOffset 24, so Data should land 24 bytes into the
    // buffer.
    window.byteOffset = 3 * blockAlign;
    EXPECT_EQ(sample.Buffer() + 24, window.Data());
}

TEST(SampleWindow, DataIsNullWithoutASampleOrWhenTheSampleHasNoBuffer)
{
    SampleWindow empty;
    EXPECT_EQ(nullptr, empty.Data());

    FakeMediaSample sample(16);
    // The fake's buffer lookup now fails, and Data must give null rather than an offset from no
    // buffer.
    sample.failGetPointer = true;
    SampleWindow window;
    window.sample = &sample;
    EXPECT_EQ(nullptr, window.Data());
}

TEST(SampleWindow, MarkSilentSetsTheFlagOfASampleThatAnswersSampleFlags)
{
    // The true argument builds a fake that answers the sample-flags query.
    FakeMediaSample sample(16, true);
    SampleWindow window;
    window.sample = &sample;

    window.MarkSilent(TRUE);
    EXPECT_EQ(TRUE, window.IsSilent());
    EXPECT_EQ(TRUE, sample.silence);

    window.MarkSilent(FALSE);
    EXPECT_EQ(FALSE, window.IsSilent());
    EXPECT_EQ(FALSE, sample.silence);
    // Clearing the flag reaches the sample too: one set call for each MarkSilent.
    EXPECT_EQ(2, sample.setSilenceCalls);
    // A count of zero after both calls shows each queried flags interface was released.
    EXPECT_EQ(0, sample.References()) << "the flags interface was released";
}

TEST(SampleWindow, MarkSilentOnASampleWithoutSampleFlagsChangesOnlyTheWindow)
{
    FakeMediaSample sample(16, false);
    SampleWindow window;
    window.sample = &sample;

    window.MarkSilent(TRUE);
    EXPECT_EQ(TRUE, window.IsSilent());
    // The window keeps the flag, but the sample's own silence is left untouched.
    EXPECT_EQ(FALSE, sample.silence);
    EXPECT_EQ(0, sample.setSilenceCalls);
    EXPECT_EQ(0, sample.References());
}

TEST(SampleWindow, MarkSilentWithoutASampleKeepsTheFlagOnTheWindow)
{
    SampleWindow window;
    // With no sample there is nothing to forward to, yet the window still records silence.
    window.MarkSilent(TRUE);
    EXPECT_EQ(TRUE, window.IsSilent());
}

}  // namespace
