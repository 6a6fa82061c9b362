// Rendering of input samples: pieces at change points, stream position, silence,
// failures, end of stream, mono widened into stereo, and an automation ramp.
#include "base/InPlaceStream.h"

#include "automation/ParamAutomation.h"
#include "plugin/CrossFeedProcessor.h"
#include "effect/ParamTable.h"
#include "support/CaptureSink.h"
#include "support/FakeAutomationOwner.h"
#include "support/FakeMediaSample.h"
#include "support/StreamingTest.h"
#include "support/TestFilter.h"
#include "support/WaveTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

using namespace corvane;

namespace {

// The cross-feed processor, recording every piece it is given; it can be told to
// fail one call.
class RecordingProcessor : public CrossFeedProcessor {
public:
    // What one Process call covered: the stream position of its first frame, its byte offset in
    // the buffer, its frame count, and whether an input window was given.
    struct Piece {
        LONGLONG position;
        LONG byteOffset;
        LONG frames;
        bool hasInput;
    };

    // Describes the piece from the input window, or from the output window when no input is given,
    // as at end of stream. It then either fails the chosen call or renders as the real processor
    // does.
    HRESULT Process(LONGLONG position, SampleWindow* input, SampleWindow* output) override
    {
        const SampleWindow* described = input != nullptr ? input : output;
        pieces.push_back({position, described->byteOffset, described->frameCount, input != nullptr});
        // pieces.size() - 1 is this call's zero-based index, so failingCall 1 fails the second
        // piece after recording it.
        if (static_cast<int>(pieces.size()) - 1 == failingCall) return E_FAIL;
        return CrossFeedProcessor::Process(position, input, output);
    }

    std::vector<Piece> pieces;
    int failingCall = -1;
};

// Lets EXPECT_EQ compare vectors of pieces.
bool operator==(const RecordingProcessor::Piece& a, const RecordingProcessor::Piece& b)
{
    return a.position == b.position && a.byteOffset == b.byteOffset && a.frames == b.frames && a.hasInput == b.hasInput;
}

// Gives gtest a readable form for a piece in failure messages.
std::ostream& operator<<(std::ostream& out, const RecordingProcessor::Piece& piece)
{
    return out << "{at " << piece.position << ", offset " << piece.byteOffset << ", " << piece.frames << " frames"
               << (piece.hasInput ? "" : ", no input") << "}";
}

// Builds a piece that has an input window; pieces without input are written out in full.
RecordingProcessor::Piece PieceAt(LONGLONG position, LONG byteOffset, LONG frames)
{
    return {position, byteOffset, frames, true};
}

// One envelope segment in reference time with display values.
MP_ENVELOPE_SEGMENT Segment(REFERENCE_TIME start, REFERENCE_TIME end, MP_DATA from, MP_DATA to,
                            MP_CURVE_TYPE curve = MP_CURVE_LINEAR)
{
    // Standard envelope flags, with the curve linear unless given.
    return {start, end, from, to, curve, MPF_ENVLP_STANDARD};
}

// Interleaved stereo frames (left, right) = (1 + k, -1 - k) for frame k.
void FillStereo(FakeMediaSample& sample, LONG frames)
{
    // Each frame gets distinct values, so a rendered frame and an untouched one can be told apart.
    for (LONG k = 0; k < frames; ++k) {
        sample.Floats()[2 * k] = 1.0f + static_cast<float>(k);
        sample.Floats()[2 * k + 1] = -1.0f - static_cast<float>(k);
    }
}

// The stream between a processor with its automation and an output pin (the test
// filter's) that is connected to a capture sink through the native allocator.
class InPlaceStreamTest : public StreamingTest {
protected:
    // The processor reads parameters from owner until a test swaps the source, and both formats
    // start as stereo. side supplies the output pin and sink captures what it delivers.
    void SetUp() override
    {
        StreamingTest::SetUp();
        processor.SetParamSource(owner.ParamSource());
        Formats(2, 2);
        side = TestFilter::New();
        sink = CaptureSink::New();
        stream.emplace(processor, side->output);
        // One 64 KiB buffer, so a buffer that was not given back leaves none to take.
        side->output.sizeRequest = ALLOCATOR_PROPERTIES{1, 64 * 1024, 1, 0};
    }

    void TearDown() override
    {
        // Both filters are stopped and disconnected first. stream is reset before side is released
        // because it was built over side's output pin.
        side->Stop();
        sink->Stop();
        side->output.Disconnect();
        sink->input.Disconnect();
        sink->Release();
        stream.reset();
        side->Release();
        StreamingTest::TearDown();
    }

    void Formats(WORD inputChannels, WORD outputChannels)
    {
        // Only the processor's formats change; the frame size the stream counts by comes from the
        // input format.
        MediaTypeRecord in = WaveType(inputChannels);
        MediaTypeRecord out = WaveType(outputChannels);
        *processor.InputFormat() = WaveFormatOf(in);
        *processor.OutputFormat() = WaveFormatOf(out);
    }

    // Connects the output pin to the sink with the stored output format and starts both.
    void ConnectOutput()
    {
        // The connection type follows the output channel count, so mono-to-stereo connects as
        // stereo.
        MediaTypeRecord type = WaveType(processor.OutputFormat()->nChannels);
        ASSERT_EQ(S_OK, side->output.Connect(sink->input.PinInterface(), &type));
        ASSERT_EQ(S_OK, sink->Pause());
        ASSERT_EQ(S_OK, side->Pause());
    }

    void AddEnvelope(DWORD index, const MP_ENVELOPE_SEGMENT& segment)
    {
        // AddEnvelope takes a non-const pointer, so a copy is passed.
        MP_ENVELOPE_SEGMENT copy = segment;
        ASSERT_EQ(S_OK, owner.ParamSource()->AddEnvelope(index, 1, &copy));
    }

    FakeAutomationOwner owner;
    RecordingProcessor processor;
    TestFilter* side = nullptr;
    CaptureSink* sink = nullptr;
    // Made in SetUp, over the test filter's output pin.
    std::optional<InPlaceStream> stream;
};

}  // namespace

// ---- Pieces

TEST_F(InPlaceStreamTest, CutsASampleIntoPiecesAtItsChangePointsWithoutEmptyPieces)
{
    struct Case {
        const char* name;
        std::vector<std::pair<DWORD, MP_ENVELOPE_SEGMENT>> envelopes;
        std::vector<RecordingProcessor::Piece> pieces;
    };
    // At 44,100 frames per second the step is 882 frames; a boundary at reference
    // time t falls on frame trunc(t × 0.00441 + 0.5): 200,000 -> 882, 113,379 -> 500.
    const std::vector<Case> cases = {
        {"no envelope: one piece over the whole sample", {}, {PieceAt(0, 0, 1000)}},
        {"segments outside the sample: the periodic points 0 and 882",
         {{paramGainL, Segment(10000000, 20000000, 0.0f, 20.0f)}},
         {PieceAt(0, 0, 882), PieceAt(882, 882 * 8, 118)}},
        {"boundaries repeated on two parameters and on a periodic point",
         {{paramGainL, Segment(113379, 200000, 10.0f, 10.0f)}, {paramGainR, Segment(113379, 200000, 10.0f, 10.0f)}},
         {PieceAt(0, 0, 500), PieceAt(500, 500 * 8, 382), PieceAt(882, 882 * 8, 118)}},
    };
    ConnectOutput();
    // Each case gets a fresh automation owner and a reset position, so its pieces start at 0 and
    // byte offsets are frame × 8. In the last case, 500 and 882 come from both parameters and 882
    // is also a periodic point, but each frame starts at most one piece.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAutomationOwner automation;
        processor.SetParamSource(automation.ParamSource());
        for (auto envelope : c.envelopes)
            ASSERT_EQ(S_OK, automation.ParamSource()->AddEnvelope(envelope.first, 1, &envelope.second));
        processor.pieces.clear();
        stream->ResetPosition();
        // 1000 stereo float frames of 8 bytes each.
        FakeMediaSample sample(1000 * 8);
        FillStereo(sample, 1000);

        EXPECT_EQ(S_OK, stream->Receive(&sample));
        EXPECT_EQ(c.pieces, processor.pieces);
        EXPECT_EQ(1000, stream->Position());
        // The stream gave back every reference it took on the sample.
        EXPECT_EQ(0, sample.References());
        processor.SetParamSource(owner.ParamSource());
    }
}

// ---- Stream position

TEST_F(InPlaceStreamTest, TakesThePositionFromADiscontinuitysStartTimeOnly)
{
    struct Case {
        const char* name;
        bool discontinuity;
        bool timed;
        bool hasStop;
        REFERENCE_TIME start;
        LONGLONG position;  // of the sample's first frame; the previous sample ended at 100
    };
    const std::vector<Case> cases = {
        {"one second at 44,100 per second", true, true, true, 10000000, 44100},
        {"a start time without a stop time", true, true, false, 20000000, 88200},
        {"-1 truncates toward zero", true, true, true, -1, 0},
        {"-10,000,000 is one second before the start", true, true, true, -10000000, -44100},
        {"no time on the sample keeps the running position", true, false, false, 0, 100},
        {"not a discontinuity: the time stamp is ignored", false, true, true, 10000000, 100},
    };
    // Each case first sends 100 frames from position 0, so the running position is 100 before the
    // sample under test.
    ConnectOutput();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stream->ResetPosition();
        FakeMediaSample first(100 * 8);
        ASSERT_EQ(S_OK, stream->Receive(&first));
        processor.pieces.clear();

        FakeMediaSample sample(100 * 8);
        REFERENCE_TIME start = c.start;
        // 22,675 units is about 100 frames. Without hasStop, no stop time is set.
        REFERENCE_TIME stop = c.start + 22675;
        if (c.timed) sample.SetTime(&start, c.hasStop ? &stop : nullptr);
        sample.SetDiscontinuity(c.discontinuity ? TRUE : FALSE);
        EXPECT_EQ(S_OK, stream->Receive(&sample));
        ASSERT_EQ(1u, processor.pieces.size());
        // No envelope is set, so there is one piece, and it starts at the sample's first frame.
        EXPECT_EQ(c.position, processor.pieces[0].position);
        EXPECT_EQ(c.position + 100, stream->Position());
    }
}

TEST_F(InPlaceStreamTest, TheFirstSampleAfterEveryPauseTakesThePositionFromItsStartTime)
{
    // A graph paused and run again sends on without a discontinuity, its time stamps
    // running on from where they were: the automation must follow the times.
    struct Case {
        const char* name;
        bool timed;
        bool hasStop;
        REFERENCE_TIME start;
        LONGLONG position;  // of the first sample after the pause
    };
    // 30,000,000 × 0.00441 = 132,300.
    const std::vector<Case> cases = {
        {"one second at 44,100 per second", true, true, 10000000, 44100},
        {"a start time without a stop time", true, false, 30000000, 132300},
        {"no time on the sample starts again at 0", false, false, 0, 0},
    };
    ConnectOutput();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMediaSample before(100 * 8);
        ASSERT_EQ(S_OK, stream->Receive(&before));
        // The reset stands for the pause. The next sample takes its position from its start time,
        // or 0 without one, even with no discontinuity flag.
        stream->ResetPosition();
        processor.pieces.clear();

        FakeMediaSample first(100 * 8);
        REFERENCE_TIME start = c.start;
        REFERENCE_TIME stop = c.start + 22675;
        if (c.timed) first.SetTime(&start, c.hasStop ? &stop : nullptr);
        EXPECT_EQ(S_OK, stream->Receive(&first));
        // The next one follows on, whatever its time stamp says.
        FakeMediaSample next(100 * 8);
        REFERENCE_TIME later = 50000000;
        // 50,000,000 would put the sample at frame 220,500. It is ignored because this sample is
        // neither first after the reset nor a discontinuity.
        next.SetTime(&later, nullptr);
        EXPECT_EQ(S_OK, stream->Receive(&next));

        ASSERT_EQ(2u, processor.pieces.size());
        EXPECT_EQ(c.position, processor.pieces[0].position);
        EXPECT_EQ(c.position + 100, processor.pieces[1].position);
    }
}

// ---- Odd lengths and silence

TEST_F(InPlaceStreamTest, DeliversASampleShorterThanOneFrameEmptyWithoutEvaluatingAnything)
{
    ConnectOutput();
    // An envelope covering the position: evaluating it would end the override.
    AddEnvelope(paramGainL, Segment(0, 10000000, 0.0f, 20.0f));
    // Set after the envelope, so the override is in force when the sample arrives.
    owner.ParamSource()->SetParam(paramGainL, 5.0f);
    // 7 bytes, less than one 8-byte frame.
    FakeMediaSample sample(7);

    EXPECT_EQ(S_OK, stream->Receive(&sample));

    EXPECT_TRUE(processor.pieces.empty());
    MP_DATA value = 0.0f;
    owner.ParamSource()->GetParam(paramGainL, &value);
    EXPECT_EQ(5.0f, value) << "no evaluation took place";
    ASSERT_EQ(1u, sink->samples.size());
    // Even an empty sample goes downstream, with length 0.
    EXPECT_EQ(0, sink->samples[0].length);
    EXPECT_EQ(0, stream->Position());
}

TEST_F(InPlaceStreamTest, DropsTheBytesAfterTheLastWholeFrame)
{
    ConnectOutput();
    // 5 bytes beyond 1000 whole frames.
    FakeMediaSample sample(1000 * 8 + 5);

    EXPECT_EQ(S_OK, stream->Receive(&sample));

    EXPECT_EQ(std::vector<RecordingProcessor::Piece>{PieceAt(0, 0, 1000)}, processor.pieces);
    ASSERT_EQ(1u, sink->samples.size());
    // The delivered length is cut back to 8000.
    EXPECT_EQ(1000 * 8, sink->samples[0].length);
    EXPECT_EQ(1000, stream->Position());
}

TEST_F(InPlaceStreamTest, LeavesSilentSamplesUntouchedAndPassesTheFlagOn)
{
    struct Case {
        const char* name;
        bool answersFlags;
        BOOL silence;
        bool processed;
        int deliveredSilence;
    };
    const std::vector<Case> cases = {
        {"a silent sample", true, TRUE, false, 1},
        {"a sample that is not silent", true, FALSE, true, 0},
        {"a sample without the host's flags", false, FALSE, true, -1},
    };
    ConnectOutput();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink->samples.clear();
        sink->audio.clear();
        FakeMediaSample sample(4 * 8, c.answersFlags);
        FillStereo(sample, 4);
        // A silent sample goes on unmixed with its flag set; the others are mixed by the default
        // settings.
        sample.silence = c.silence;

        EXPECT_EQ(S_OK, stream->Receive(&sample));

        ASSERT_EQ(1u, sink->samples.size());
        EXPECT_EQ(c.deliveredSilence, sink->samples[0].silence);
        // Frame 0 is (1, -1); the default mix makes it (0.8 - 0.2, 0.2 - 0.8).
        ASSERT_EQ(8u, sink->audio.size());
        if (c.processed) {
            EXPECT_NEAR(0.6f, sink->audio[0], 1e-6f);
            EXPECT_NEAR(-0.6f, sink->audio[1], 1e-6f);
        } else {
            EXPECT_EQ(1.0f, sink->audio[0]);
            EXPECT_EQ(-1.0f, sink->audio[1]);
        }
    }
}

// ---- Failures

TEST_F(InPlaceStreamTest, AProcessingFailureKeepsEarlierPiecesDeliversNothingAndStillAdvances)
{
    ConnectOutput();
    AddEnvelope(paramGainL, Segment(10000000, 20000000, 0.0f, 20.0f));  // change points 0 and 882
    // The second piece, frames 882 to 999, fails after the first has been rendered in place.
    processor.failingCall = 1;
    FakeMediaSample sample(1000 * 8);
    FillStereo(sample, 1000);

    EXPECT_EQ(E_FAIL, stream->Receive(&sample));

    EXPECT_NEAR(0.8f * 1.0f + 0.2f * -1.0f, sample.Floats()[0], 1e-6f) << "the first piece was rendered";
    EXPECT_EQ(1.0f + 882.0f, sample.Floats()[2 * 882]) << "the second piece was not";
    // The failed sample is not delivered, yet the position still moves past its 1000 frames, so
    // the next sample starts at 1000.
    EXPECT_TRUE(sink->samples.empty());
    EXPECT_EQ(0, sample.References());
    EXPECT_EQ(1000, stream->Position());

    processor.pieces.clear();
    FakeMediaSample next(10 * 8);
    EXPECT_EQ(S_OK, stream->Receive(&next));
    ASSERT_FALSE(processor.pieces.empty());
    EXPECT_EQ(1000, processor.pieces[0].position);
}

TEST_F(InPlaceStreamTest, RefusesWhatItCannotRender)
{
    ConnectOutput();
    EXPECT_EQ(E_POINTER, stream->Receive(nullptr));

    // Before any input type is set there is no frame size to count by.
    *processor.InputFormat() = WAVEFORMATEX{};
    FakeMediaSample sample(64);
    // The sample is released even when it is refused.
    EXPECT_EQ(VFW_E_NOT_CONNECTED, stream->Receive(&sample));
    EXPECT_EQ(0, sample.References());
    EXPECT_TRUE(processor.pieces.empty());

    SampleWindow empty;
    EXPECT_EQ(E_POINTER, stream->DeliverWindow(nullptr, S_OK, TRUE));
    // A default window is refused with E_POINTER, just like null.
    EXPECT_EQ(E_POINTER, stream->DeliverWindow(&empty, S_OK, TRUE));
    EXPECT_EQ(E_POINTER, stream->GetOutputWindow(nullptr, nullptr, FALSE, FALSE, FALSE));
}

TEST_F(InPlaceStreamTest, WithTheOutputUnconnectedNothingGoesDownstreamAndTheSampleIsReleased)
{
    // No ConnectOutput here, so the output pin is unconnected.
    FakeMediaSample sample(100 * 8);

    // The sample is still processed as one piece and the position advances, but delivery fails
    // with E_UNEXPECTED.
    EXPECT_EQ(E_UNEXPECTED, stream->Receive(&sample));
    EXPECT_EQ(0, sample.References());
    EXPECT_EQ(100, stream->Position());

    // End of stream fails as well, and no tail is rendered without an output buffer.
    EXPECT_EQ(E_UNEXPECTED, stream->EndOfStream());
    EXPECT_EQ(1u, processor.pieces.size()) << "the tail is not rendered without a buffer";
    EXPECT_TRUE(sink->events.empty());
}

// ---- End of stream

TEST_F(InPlaceStreamTest, EndOfStreamPassesTheEndOnceDeliversNoAudioAndGivesTheBufferBack)
{
    ConnectOutput();

    // End of stream renders one output-only piece at position 0 over a whole buffer (65,536 / 8 =
    // 8,192 frames). It passes EndOfStream on once and delivers no audio.
    EXPECT_EQ(S_OK, stream->EndOfStream());

    EXPECT_EQ(std::vector<std::string>{"EndOfStream"}, sink->events);
    EXPECT_EQ(std::vector<RecordingProcessor::Piece>({{0, 0, 64 * 1024 / 8, false}}), processor.pieces);
    // The allocator has one buffer: it is free again.
    IMediaSample* buffer = nullptr;
    // The allocator has one buffer, so AM_GBF_NOWAIT succeeds only if the stream gave it back.
    ASSERT_EQ(S_OK, side->output.ObtainBuffer(&buffer, nullptr, nullptr, AM_GBF_NOWAIT));
    buffer->Release();
}

// ---- Mono into stereo

TEST_F(InPlaceStreamTest, AMonoInputLeavesAsStereoWithTheMonoSampleOnBothChannels)
{
    struct Case {
        const char* name;
        LONG outputBufferBytes;
        std::vector<LONG> deliveredLengths;
    };
    // At 8 bytes per output frame, 40-frame buffers hold 320 bytes, so 100 frames leave as 40 + 40
    // + 20.
    const std::vector<Case> cases = {
        {"in one output buffer", 64 * 1024, {100 * 8}},
        {"spread over output buffers of 40 frames", 40 * 8, {40 * 8, 40 * 8, 20 * 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reconnects, so the output takes its own buffer size.
        side->Stop();
        sink->Stop();
        side->output.Disconnect();
        sink->input.Disconnect();
        sink->samples.clear();
        sink->audio.clear();
        // Mono input and stereo output, so input frames are 4 bytes and output frames 8.
        Formats(1, 2);
        side->output.sizeRequest = ALLOCATOR_PROPERTIES{1, c.outputBufferBytes, 1, 0};
        ConnectOutput();

        FakeMediaSample sample(100 * 4);
        // Values -50 to 49, so each frame's copy on both channels can be checked.
        for (LONG k = 0; k < 100; ++k) sample.Floats()[k] = static_cast<float>(k) - 50.0f;
        // 100 frames at 44,100 per second last 22,675.7 units; 40 frames 9,070.3.
        REFERENCE_TIME start = 10000000;
        // 22,676 rounds 22,675.7 up.
        REFERENCE_TIME stop = start + 22676;
        sample.SetTime(&start, &stop);
        sample.SetDiscontinuity(TRUE);

        EXPECT_EQ(S_OK, stream->Receive(&sample));

        ASSERT_EQ(c.deliveredLengths.size(), sink->samples.size());
        for (std::size_t i = 0; i < sink->samples.size(); ++i) {
            EXPECT_EQ(c.deliveredLengths[i], sink->samples[i].length);
            // Only the first delivered buffer carries the discontinuity.
            EXPECT_EQ(i == 0, sink->samples[i].discontinuity);
        }
        EXPECT_EQ(start, sink->samples.front().start);
        EXPECT_EQ(stop, sink->samples.back().stop);
        if (sink->samples.size() == 3) {
            // Split buffers are timed by frame count: 40 frames is 9,070 units and 80 frames
            // 18,140, while the last keeps the sample's own stop.
            EXPECT_EQ(start + 9070, sink->samples[0].stop);
            EXPECT_EQ(start + 9070, sink->samples[1].start);
            EXPECT_EQ(start + 18140, sink->samples[2].start);
        }
        ASSERT_EQ(200u, sink->audio.size());
        for (LONG k = 0; k < 100; ++k) {
            EXPECT_EQ(static_cast<float>(k) - 50.0f, sink->audio[2 * k]);
            EXPECT_EQ(static_cast<float>(k) - 50.0f, sink->audio[2 * k + 1]);
        }
        EXPECT_EQ(0, sample.References());
        // The discontinuity at 10,000,000 sets the position to 44,100, and the 100 frames are
        // added to it.
        EXPECT_EQ(44100 + 100, stream->Position());
    }
}

// ---- Automation

TEST_F(InPlaceStreamTest, ALinearRampIsFollowedAtEveryPieceAcrossBuffers)
{
    ConnectOutput();
    // GainL from display 0 to 20 (internal 0 to 2) over the first second.
    AddEnvelope(paramGainL, Segment(0, 10000000, 0.0f, 20.0f));
    constexpr LONG bufferFrames = 1000;
    // 882-frame points and 1000-frame buffer starts coincide only at frame 0 within 23,000 frames,
    // so both kinds of piece boundary occur.
    constexpr LONG buffers = 23;

    for (LONG b = 0; b < buffers; ++b) {
        FakeMediaSample sample(bufferFrames * 8);
        // The right input stays zero, so the output shows only the left input's gain and pan.
        for (LONG k = 0; k < bufferFrames; ++k) sample.Floats()[2 * k] = 1.0f;  // left only
        // Only the first buffer is timed, at 0 with a discontinuity; the rest follow on.
        if (b == 0) {
            REFERENCE_TIME start = 0;
            sample.SetTime(&start, nullptr);
            sample.SetDiscontinuity(TRUE);
        }
        ASSERT_EQ(S_OK, stream->Receive(&sample));
    }

    // Each piece starts at a multiple of 882 frames or at a buffer's first frame and
    // is rendered with the envelope's value at that frame: t = trunc(p / h + 0.5)
    // with h = 44,100 / 10,000,000, value = 0 + 2 × (t / 10,000,000), gL = 2 - value.
    // With only a left input, left = (1 - PanL) × gL² and right = PanL × gL², PanL 0.2.
    ASSERT_EQ(static_cast<std::size_t>(2 * bufferFrames * buffers), sink->audio.size());
    const double h = 44100 / 10000000.0;
    int mismatches = 0;
    std::ostringstream first;
    for (LONG f = 0; f < bufferFrames * buffers; ++f) {
        // A piece starts at the later of the last multiple of 882 and the buffer's first frame.
        // Frame 1770 lies in the piece starting at 1764, and frame 1000 in the one starting at
        // 1000.
        const LONG pieceStart = std::max(f / 882 * 882, f / bufferFrames * bufferFrames);
        // Frame to reference time, rounding half up: frame 882 gives 200,000.
        const auto t = static_cast<LONGLONG>(pieceStart / h + 0.5);
        const float value = static_cast<float>(2.0 * (static_cast<double>(t) / 10000000.0));
        const float gL = 2.0f - value;
        const float tL = static_cast<float>(static_cast<double>(gL) * gL);
        const float left = static_cast<float>((1.0 - static_cast<double>(0.2f)) * tL);
        const float right = static_cast<float>(static_cast<double>(0.2f) * tL);
        const float gotLeft = sink->audio[2 * f];
        const float gotRight = sink->audio[2 * f + 1];
        // Every mismatch is counted, but only the first is kept for the message.
        if (std::abs(gotLeft - left) > 1e-6f || std::abs(gotRight - right) > 1e-6f) {
            if (mismatches++ == 0)
                first << "frame " << f << ": (" << gotLeft << ", " << gotRight << ") instead of (" << left << ", "
                      << right << ")";
        }
    }
    EXPECT_EQ(0, mismatches) << first.str();
}
