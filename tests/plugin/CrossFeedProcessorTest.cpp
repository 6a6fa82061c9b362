// The cross-feed processor: the mix of each frame, bypass and mono pass-through,
// silence, the per-frame movement of the weights, and the format checks.
#include "plugin/CrossFeedProcessor.h"

#include "effect/ParamTable.h"
#include "effect/SettingsImage.h"
#include "support/FakeAutomationOwner.h"
#include "support/FakeMediaSample.h"
#include "support/WiderParamTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace corvane;

namespace {

// Bytes per stereo frame: two 32-bit floats, which ProcessInPlace takes to equal sizeof(Frame).
constexpr LONG stereoBlock = 8;

// Two floats with no padding, so a vector of Frames has the layout of interleaved stereo floats.
struct Frame {
    float left;
    float right;
};

class CrossFeedProcessorTest : public ::testing::Test {
protected:
    CrossFeedProcessorTest()
    {
        // The processor reads its parameters from the owner's automation; the formats are then set
        // to 44.1 kHz stereo float on both sides.
        processor.SetParamSource(owner.ParamSource());
        *processor.InputFormat() =
            WAVEFORMATEX{WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 44100 * stereoBlock, stereoBlock, 32, 0};
        *processor.OutputFormat() = *processor.InputFormat();
    }

    // An ASSERT failure here returns only from this helper, not from the calling test.
    void SetDisplay(DWORD index, float display) { ASSERT_EQ(S_OK, automation()->SetParam(index, display)); }
    ParamAutomation* automation() { return owner.ParamSource(); }

    // A linear segment of one parameter over the first second, in display units.
    void AddRamp(DWORD index, float from, float to)
    {
        // From time 0 to 10,000,000 in 100-ns units, which is one second.
        MP_ENVELOPE_SEGMENT segment{0, 10000000, from, to, MP_CURVE_LINEAR, 0};
        ASSERT_EQ(S_OK, automation()->AddEnvelope(index, 1, &segment));
    }

    // Processes `frames` in place, as the renderer does, and returns the result.
    std::vector<Frame> ProcessInPlace(std::vector<Frame> frames, LONGLONG position = 0)
    {
        // Sized to hold exactly the frames, so a write past them is not caught here.
        FakeMediaSample sample(static_cast<LONG>(frames.size()) * stereoBlock);
        std::memcpy(sample.Buffer(), frames.data(), frames.size() * sizeof(Frame));
        SampleWindow window{static_cast<LONG>(frames.size()), 0, &sample, FALSE};
        EXPECT_EQ(S_OK, processor.Process(position, &window, &window));
        // Copies the processed bytes back over the caller's frames.
        std::memcpy(frames.data(), sample.Buffer(), frames.size() * sizeof(Frame));
        return frames;
    }

    FakeAutomationOwner owner;
    CrossFeedProcessor processor;
};

std::vector<Frame> Repeat(Frame frame, std::size_t count) { return std::vector<Frame>(count, frame); }

TEST_F(CrossFeedProcessorTest, BypassPassesEveryBitThrough)
{
    SetDisplay(paramBypass, 1.0f);
    SetDisplay(paramGainL, 0.0f);  // would change the audio if it were applied
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    // NaN, negative zero, the smallest denormal and a value near the float maximum; comparing with
    // memcmp catches any bit change, which == could miss for NaN.
    const std::vector<Frame> input{{0.25f, -0.75f}, {nan, -0.0f}, {tiny, 3.0e38f}, {-1.0f, 1.0f}};

    const std::vector<Frame> output = ProcessInPlace(input);
    EXPECT_EQ(0, std::memcmp(input.data(), output.data(), input.size() * sizeof(Frame)));
}

TEST_F(CrossFeedProcessorTest, BypassCopiesIntoASeparateOutputWindow)
{
    SetDisplay(paramBypass, 1.0f);
    FakeMediaSample in(2 * stereoBlock), out(2 * stereoBlock);
    const float samples[4] = {0.5f, -0.5f, 0.125f, 2.0f};
    std::memcpy(in.Buffer(), samples, sizeof(samples));
    SampleWindow input{2, 0, &in, FALSE}, output{2, 0, &out, FALSE};

    EXPECT_EQ(S_OK, processor.Process(0, &input, &output));
    EXPECT_EQ(0, std::memcmp(samples, out.Buffer(), sizeof(samples)));
}

TEST_F(CrossFeedProcessorTest, DefaultsSendAFifthOfEachChannelToTheOtherSide)
{
    const std::vector<Frame> input{{1.0f, 0.0f}, {0.0f, 1.0f}, {0.5f, -0.25f}, {-1.0f, 1.0f}};
    // With default parameters, each output is 0.8 of its own channel plus 0.2 of the other.
    const std::vector<Frame> output = ProcessInPlace(input);
    for (std::size_t k = 0; k < input.size(); ++k) {
        SCOPED_TRACE(k);
        const float l = input[k].left, r = input[k].right;
        EXPECT_FLOAT_EQ(0.8f * l + 0.2f * r, output[k].left);
        EXPECT_FLOAT_EQ(0.2f * l + 0.8f * r, output[k].right);
    }
}

TEST_F(CrossFeedProcessorTest, MonoIsCopiedWhateverTheParameters)
{
    *processor.InputFormat() = WAVEFORMATEX{WAVE_FORMAT_IEEE_FLOAT, 1, 44100, 44100 * 4, 4, 32, 0};
    SetDisplay(paramGainL, 0.0f);
    SetDisplay(paramPanL, 50.0f);
    const float samples[5] = {0.1f, -0.2f, 0.3f, -0.4f, 0.5f};
    FakeMediaSample in(sizeof(samples)), out(sizeof(samples));
    std::memcpy(in.Buffer(), samples, sizeof(samples));
    SampleWindow input{5, 0, &in, FALSE}, output{5, 0, &out, FALSE};

    EXPECT_EQ(S_OK, processor.Process(0, &input, &output));
    EXPECT_EQ(0, std::memcmp(samples, out.Buffer(), sizeof(samples)));
}

TEST_F(CrossFeedProcessorTest, ASilentWindowIsMarkedSilentAndLeftUntouched)
{
    SetDisplay(paramGainL, 0.0f);
    FakeMediaSample sample(stereoBlock, true);
    const float samples[2] = {0.5f, 0.25f};
    std::memcpy(sample.Buffer(), samples, sizeof(samples));
    SampleWindow window{1, 0, &sample, FALSE};
    // Marked silent before Process; setSilenceCalls is then reset, so only calls made by Process
    // are counted.
    window.MarkSilent(TRUE);
    sample.setSilenceCalls = 0;

    EXPECT_EQ(S_OK, processor.Process(0, &window, &window));
    EXPECT_EQ(TRUE, window.IsSilent());
    EXPECT_EQ(1, sample.setSilenceCalls);
    EXPECT_EQ(TRUE, sample.silence);
    // The sample's data stays as written even though GainL was set to a value that would change
    // the mix.
    EXPECT_EQ(0, std::memcmp(samples, sample.Buffer(), sizeof(samples)));
}

TEST_F(CrossFeedProcessorTest, NoInputWindowGivesSFalseAndTouchesNothing)
{
    FakeMediaSample out(stereoBlock);
    out.Floats()[0] = 7.0f;
    SampleWindow output{1, 0, &out, FALSE};
    // Without an input window, Process returns S_FALSE and neither writes the output nor marks it
    // silent.
    EXPECT_EQ(S_FALSE, processor.Process(0, nullptr, &output));
    EXPECT_EQ(7.0f, out.Floats()[0]);
    EXPECT_EQ(FALSE, output.IsSilent());
}

TEST_F(CrossFeedProcessorTest, ZeroFramesWriteNothing)
{
    // Both with the mix on (0) and with bypass on (1).
    for (float enabled : {0.0f, 1.0f}) {
        SCOPED_TRACE(enabled);
        SetDisplay(paramBypass, enabled);
        FakeMediaSample in(stereoBlock), out(stereoBlock);
        in.Floats()[0] = 1.0f;
        out.Floats()[0] = 7.0f;
        SampleWindow input{0, 0, &in, FALSE}, output{0, 0, &out, FALSE};
        EXPECT_EQ(S_OK, processor.Process(0, &input, &output));
        EXPECT_EQ(7.0f, out.Floats()[0]);
    }
}

TEST_F(CrossFeedProcessorTest, GainsSquareTwoMinusTheirValue)
{
    struct Case {
        const char* name;
        DWORD param;
        float display;
        Frame input;
        Frame expected;  // with the default pans: a fifth crosses over
    };
    const Case cases[] = {
        // GainL internal 2: (2 − 2)² = 0, the left input vanishes from both outputs.
        {"GainL at its maximum", paramGainL, 20.0f, {1.0f, 0.5f}, {0.2f * 0.5f, 0.8f * 0.5f}},
        // GainL internal 0: (2 − 0)² = 4.
        {"GainL at its minimum", paramGainL, 0.0f, {1.0f, 0.0f}, {0.8f * 4.0f, 0.2f * 4.0f}},
        {"GainR at its maximum", paramGainR, 20.0f, {0.5f, 1.0f}, {0.8f * 0.5f, 0.2f * 0.5f}},
        {"GainR at its minimum", paramGainR, 0.0f, {0.0f, 1.0f}, {0.2f * 4.0f, 0.8f * 4.0f}},
        // GainL internal 1.5: (2 − 1.5)² = 0.25.
        {"GainL three quarters up", paramGainL, 15.0f, {1.0f, 0.0f}, {0.8f * 0.25f, 0.2f * 0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both gains are reset to display 10 (internal 1, squared 1) in each case, since the cases
        // share one fixture.
        SetDisplay(paramGainL, 10.0f);
        SetDisplay(paramGainR, 10.0f);
        SetDisplay(c.param, c.display);
        const Frame out = ProcessInPlace({c.input})[0];
        EXPECT_FLOAT_EQ(c.expected.left, out.left);
        EXPECT_FLOAT_EQ(c.expected.right, out.right);
    }
}

TEST_F(CrossFeedProcessorTest, PansGiveTheIdentityOrTheSwapExactly)
{
    struct Case {
        const char* name;
        float panL;
        float panR;
        Frame input;
        Frame expected;
    };
    const Case cases[] = {
        {"each input to its own side", 0.0f, 50.0f, {0.3f, -0.7f}, {0.3f, -0.7f}},
        {"channels swapped", 50.0f, 0.0f, {0.3f, -0.7f}, {-0.7f, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDisplay(paramPanL, c.panL);
        SetDisplay(paramPanR, c.panR);
        const Frame out = ProcessInPlace({c.input})[0];
        // Exact equality: with shares of 0 and 1, the mix gives the input values unchanged, with
        // no rounding.
        EXPECT_EQ(c.expected.left, out.left);
        EXPECT_EQ(c.expected.right, out.right);
    }
}

// GainL ramps from display 0 to 20 over one second: internal 0 → 2, so
// gL = 2 − 2·(p / 44100) at the first frame p of a piece. The per-frame step
// (2/44100)/44100 ≈ 1.0e-9 is far below half the float spacing near 1.96, so gL
// holds its start value through each 882-frame piece.
TEST_F(CrossFeedProcessorTest, ARampedGainHoldsWithinAPieceAndMovesOnAtTheNext)
{
    AddRamp(paramGainL, 0.0f, 20.0f);
    const std::vector<Frame> input = Repeat({1.0f, 0.0f}, 882);

    struct Piece {
        LONGLONG position;
        double gL;  // 2 − 2·p/44100
    };
    // At p = 882, gL = 2 − 2·882/44100 = 1.96, and 0.8·1.96² = 3.07328; at p = 1764, gL is 1.92.
    for (const Piece piece : {Piece{882, 2.0 - 0.04}, Piece{1764, 2.0 - 0.08}}) {
        SCOPED_TRACE(piece.position);
        // The envelope is evaluated at each piece's first frame before that piece is processed.
        ASSERT_EQ(S_OK, automation()->UpdateAtSample(piece.position));
        const std::vector<Frame> out = ProcessInPlace(input, piece.position);
        const double tL = piece.gL * piece.gL;
        EXPECT_NEAR(0.8 * tL, out[0].left, 1e-5);
        EXPECT_NEAR(0.2 * tL, out[0].right, 1e-5);
        // Every later frame has the same bits as frame 0, so the weight did not move within the
        // piece.
        for (std::size_t k = 1; k < out.size(); ++k) {
            ASSERT_EQ(out[0].left, out[k].left) << "frame " << k;
            ASSERT_EQ(out[0].right, out[k].right) << "frame " << k;
        }
    }
}

// A weight that starts at 0 does move within a piece: by the slope divided by the
// rate once more, (1/44100)/44100 per frame for a full-range pan over one second.
// The gains and sR rise as their parameters fall; sL rises with PanL.
TEST_F(CrossFeedProcessorTest, AWeightNearZeroDriftsAgainstOrWithItsRampAsItsMappingSays)
{
    // Per-frame increments for a full-range ramp over one second: 1 over 44100² for a pan, and
    // twice that for a gain.
    const double panStep = 1.0 / 44100.0 / 44100.0;
    const double gainStep = 2.0 / 44100.0 / 44100.0;
    struct Case {
        const char* name;
        DWORD param;
        float from, to;  // display values of the one-second ramp
        Frame input;
        int channel;       // the output that carries the weight
        double lastFrame;  // expected output at frame 881
    };
    const Case cases[] = {
        // left out = (1 − sL)·gL² with gL = 881·gainStep.
        {"gL while GainL falls", paramGainL, 20.0f, 0.0f, {1.0f, 0.0f}, 0, 0.8 * (881 * gainStep) * (881 * gainStep)},
        // right out = (1 − sR)·gR².
        {"gR while GainR falls", paramGainR, 20.0f, 0.0f, {0.0f, 1.0f}, 1, 0.8 * (881 * gainStep) * (881 * gainStep)},
        // left out = sR·R.
        {"sR while PanR falls", paramPanR, 50.0f, 0.0f, {0.0f, 1.0f}, 0, 881 * panStep},
        // right out = sL·L.
        {"sL while PanL rises", paramPanL, 0.0f, 50.0f, {1.0f, 0.0f}, 1, 881 * panStep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears every envelope over the whole time range, so no ramp from an earlier case
        // remains.
        ASSERT_EQ(S_OK, automation()->FlushEnvelope(0xFFFFFFFF, std::numeric_limits<REFERENCE_TIME>::min(),
                                                    std::numeric_limits<REFERENCE_TIME>::max()));
        // Gains at display 10 give a squared gain of 1, and PanR 40 and PanL 10 both give shares
        // of 0.2. So the carrying outputs are 0.8·g² for a gain, or the share alone for a pan.
        SetDisplay(paramGainL, 10.0f);
        SetDisplay(paramGainR, 10.0f);
        SetDisplay(paramPanR, 40.0f);
        SetDisplay(paramPanL, 10.0f);
        AddRamp(c.param, c.from, c.to);
        ASSERT_EQ(S_OK, automation()->UpdateAtSample(0));

        const std::vector<Frame> out = ProcessInPlace(Repeat(c.input, 882));
        auto at = [&](std::size_t k) { return c.channel == 0 ? out[k].left : out[k].right; };
        // The ramped weight starts at exactly 0 at frame 0.
        EXPECT_EQ(0.0f, at(0));
        // The output rises strictly on every frame, so the weight moves within the piece even from
        // 0.
        for (std::size_t k = 1; k < out.size(); ++k) ASSERT_GT(at(k), at(k - 1)) << "frame " << k;
        // A relative tolerance of one part in a thousand of the expected frame-881 value.
        EXPECT_NEAR(c.lastFrame, at(881), c.lastFrame * 1e-3);
    }
}

TEST_F(CrossFeedProcessorTest, ARateOfZeroGivesNoMovementInsteadOfNonFiniteWeights)
{
    // Only the input rate is set to zero; the ramp would otherwise move sL within the piece.
    processor.InputFormat()->nSamplesPerSec = 0;
    AddRamp(paramPanL, 0.0f, 50.0f);
    ASSERT_EQ(S_OK, automation()->UpdateAtSample(0));

    const std::vector<Frame> out = ProcessInPlace(Repeat({1.0f, 0.0f}, 16));
    for (const Frame& frame : out) {
        EXPECT_EQ(1.0f, frame.left);  // sL stays 0: all of the left input stays left
        EXPECT_EQ(0.0f, frame.right);
    }
}

TEST_F(CrossFeedProcessorTest, OnlyIeeeFloatPassesTheFormatChecks)
{
    struct Case {
        WORD tag;
        HRESULT expected;
    };
    const Case cases[] = {
        {WAVE_FORMAT_IEEE_FLOAT, S_OK},
        {1 /* PCM */, VFW_E_TYPE_NOT_ACCEPTED},
        {0xFFFE /* extensible */, VFW_E_TYPE_NOT_ACCEPTED},
    };
    // 352800 bytes per second is 44100 frames times 8 bytes.
    const WAVEFORMATEX floatFormat{WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 352800, 8, 32, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        WAVEFORMATEX format = floatFormat;
        format.wFormatTag = c.tag;
        EXPECT_EQ(c.expected, processor.CheckInputFormat(&format));
        EXPECT_EQ(c.expected, processor.CheckOutputFormat(&format));
        // The pair check refuses a non-float format on either side.
        EXPECT_EQ(c.expected, processor.CheckFormatPair(&format, &floatFormat));
        EXPECT_EQ(c.expected, processor.CheckFormatPair(&floatFormat, &format));
    }
}

// The mix is given every row of the table that reaches it, wherever the row stands:
// a parameter appended after the link switches too. The link switches, which do
// not reach it, are left as they were.
TEST(GatherMixMotions, GathersEveryRowThatReachesTheMixWhereverItStands)
{
    // The wider table has the row widthIndex appended after the link switches.
    FakeAutomationOwner owner(WiderParamTable());
    ParamAutomation& automation = *owner.ParamSource();
    // Display 5 is read back below as internal 0.5.
    ASSERT_EQ(S_OK, automation.SetParam(paramGainL, 5.0f));
    MP_ENVELOPE_SEGMENT widen{0, 10000000, 0.0f, 100.0f, MP_CURVE_LINEAR, 0};
    ASSERT_EQ(S_OK, automation.AddEnvelope(widthIndex, 1, &widen));
    // Sample 22050 is half of one second at 44100, so the 0-to-100 width ramp stands near 0.5.
    ASSERT_EQ(S_OK, automation.UpdateAtSample(22050));  // half way through the second

    constexpr float untouched = -7.0f;
    // One slot more than paramCount, so the appended row has somewhere to land.
    ParamMotion motions[paramCount + 1];
    // A sentinel that marks slots GatherMixMotions left unwritten.
    for (ParamMotion& motion : motions) motion.value = untouched;
    GatherMixMotions(WiderParamTable(), automation, motions);

    const struct {
        DWORD index;
        bool gathered;
    } cases[] = {
        {paramBypass, true}, {paramGainR, true},  {paramGainL, true}, {paramPanR, true},
        {paramPanL, true},   {paramXGain, false}, {paramXPan, false}, {widthIndex, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const float expected = c.gathered ? automation.Envelope(c.index)->CurrentValue() : untouched;
        EXPECT_EQ(expected, motions[c.index].value);
    }
    EXPECT_EQ(0.5f, motions[paramGainL].value);
    EXPECT_NEAR(0.5, motions[widthIndex].value, 1e-6);
    // A gathered row also carries its ramp's slope, not only its value.
    EXPECT_GT(motions[widthIndex].slope, 0.0) << "the ramp's movement comes with the value";
}

TEST_F(CrossFeedProcessorTest, LifecycleHooksSucceedAndLeaveAProposedOutputAlone)
{
    EXPECT_EQ(S_OK, processor.Init());
    EXPECT_EQ(S_OK, processor.StartStreaming());
    EXPECT_EQ(S_OK, processor.StopStreaming());
    // An arbitrary proposal; AdjustOutputFormat must leave every byte of it as it was.
    WAVEFORMATEX proposal{1, 6, 8000, 96000, 12, 16, 0};
    const WAVEFORMATEX before = proposal;
    EXPECT_EQ(S_OK, processor.AdjustOutputFormat(&proposal));
    EXPECT_EQ(0, std::memcmp(&before, &proposal, sizeof(proposal)));
    // The largest settings size reported equals the number of bytes a SettingsImage writes.
    EXPECT_EQ(static_cast<int>(SettingsImage::writtenBytes), processor.SettingsSizeMax());
}

}  // namespace
