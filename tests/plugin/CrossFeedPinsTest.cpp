// The filter's two pins: connection order and types, re-entrant checks, reconnection,
// buffer sizes, flushes and segments passed downstream, and seeking passed upstream.
#include "plugin/CrossFeedFilter.h"

#include "support/CrossFeedChain.h"
#include "support/FakeAllocator.h"
#include "support/FakeFilterGraph.h"
#include "support/StreamingTest.h"
#include "support/WaveTypes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <future>
#include <thread>
#include <vector>

using namespace corvane;

namespace {

// The filter with its processor's format checks scripted: a check can call its own
// pin's CheckType again, and pair verdicts can be queued.
class ScriptedFilter : public CrossFeedFilter {
public:
    explicit ScriptedFilter(HRESULT* result) : CrossFeedFilter(nullptr, result) {}

    HRESULT CheckInputFormat(const WAVEFORMATEX* format) override
    {
        ++inputChecks;
        Reenter(InputPin());
        return CrossFeedFilter::CheckInputFormat(format);
    }
    HRESULT CheckOutputFormat(const WAVEFORMATEX* format) override
    {
        ++outputChecks;
        Reenter(OutputPin());
        return CrossFeedFilter::CheckOutputFormat(format);
    }
    HRESULT CheckFormatPair(const WAVEFORMATEX* input, const WAVEFORMATEX* output) override
    {
        if (pairVerdicts.empty()) return CrossFeedFilter::CheckFormatPair(input, output);
        const HRESULT verdict = pairVerdicts.front();
        pairVerdicts.pop_front();
        return verdict;
    }

    // While set, the first format check calls the same pin's CheckType with this type.
    const AM_MEDIA_TYPE* reentryType = nullptr;
    HRESULT reentryResult = E_FAIL;
    int inputChecks = 0;
    int outputChecks = 0;
    std::deque<HRESULT> pairVerdicts;

private:
    void Reenter(PinBase& pin)
    {
        const AM_MEDIA_TYPE* type = reentryType;
        reentryType = nullptr;  // once, so that a broken guard cannot recurse for ever
        if (type != nullptr) reentryResult = pin.CheckType(type);
    }
};

ScriptedFilter* NewScriptedFilter()
{
    HRESULT result = S_OK;
    auto* filter = new ScriptedFilter(&result);
    filter->NonDelegatingAddRef();
    return filter;
}

// The types an enumerator hands out, as (channels, rate) pairs.
std::vector<std::pair<WORD, DWORD>> Enumerate(IEnumMediaTypes* types)
{
    std::vector<std::pair<WORD, DWORD>> seen;
    AM_MEDIA_TYPE* type = nullptr;
    ULONG fetched = 0;
    while (types->Next(1, &type, &fetched) == S_OK && type != nullptr) {
        const auto* format = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
        seen.emplace_back(format->nChannels, format->nSamplesPerSec);
        DeleteTaskMediaType(type);
        type = nullptr;
    }
    return seen;
}

using CrossFeedPinsTest = StreamingTest;

}  // namespace

// ---- Connection

TEST_F(CrossFeedPinsTest, TheOutputCannotBeConnectedBeforeTheInput)
{
    CrossFeedChain chain;
    // A plain chain with nothing connected, so every output call below meets an unconnected input.
    CrossFeedOutputPin& output = chain.filter->OutputPin();
    const MediaTypeRecord stereo = WaveType(2);

    // Each output operation is refused with VFW_E_NOT_CONNECTED while the input has no type, and
    // the enumerator pointer is left null rather than pointing at an empty list.
    EXPECT_EQ(VFW_E_NOT_CONNECTED, output.CheckType(&stereo));
    EXPECT_EQ(VFW_E_NOT_CONNECTED, output.SetType(&stereo));
    IEnumMediaTypes* types = nullptr;
    EXPECT_EQ(VFW_E_NOT_CONNECTED, output.EnumMediaTypes(&types));
    EXPECT_EQ(nullptr, types);
    EXPECT_TRUE(FAILED(chain.ConnectOutput(&stereo)));
    // A null type asks the chain to connect with whatever the output offers, and that fails too,
    // because the output has nothing to offer yet.
    EXPECT_TRUE(FAILED(chain.ConnectOutput(nullptr)));
    EXPECT_FALSE(output.IsConnected());
}

TEST_F(CrossFeedPinsTest, TheOutputProposesExactlyTheUpstreamTypesAndTheInputNone)
{
    CrossFeedChain chain;
    ASSERT_EQ(S_OK, chain.ConnectInput(WaveType(2)));
    // The proposals are set after the input is connected, so the enumeration below reads the
    // upstream output's current list, in its order.
    chain.source->output.proposals = {WaveType(2, 44100), WaveType(1, 44100), WaveType(2, 48000)};

    IEnumMediaTypes* types = nullptr;
    ASSERT_EQ(S_OK, chain.OutputPin()->EnumMediaTypes(&types));
    const std::vector<std::pair<WORD, DWORD>> expected = {{2, 44100}, {1, 44100}, {2, 48000}};
    // The output hands on mono and a second rate as well, so the list is passed through unfiltered
    // rather than narrowed to the connected input type.
    EXPECT_EQ(expected, Enumerate(types));
    types->Release();

    ASSERT_EQ(S_OK, chain.InputPin()->EnumMediaTypes(&types));
    // The input pin proposes nothing of its own, so upstream always chooses the type.
    EXPECT_TRUE(Enumerate(types).empty());
    types->Release();
}

TEST_F(CrossFeedPinsTest, ADownstreamTypeAtAnotherRateIsRefusedAndTheUpstreamTypeIsAgreed)
{
    CrossFeedChain chain;
    ASSERT_EQ(S_OK, chain.ConnectInput(WaveType(2, 44100)));
    const MediaTypeRecord faster = WaveType(2, 48000);

    // The input was agreed at 44100, so a 48000 output is refused directly by CheckType as well as
    // through a full connection attempt.
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, chain.filter->OutputPin().CheckType(&faster));
    EXPECT_TRUE(FAILED(chain.ConnectOutput(&faster)));
    // With no type given, the connection settles on the upstream type, which the next two lines
    // confirm as stereo at 44100.
    ASSERT_EQ(S_OK, chain.ConnectOutput(nullptr));
    // WAVEFORMATEX is packed: its 32-bit fields may sit unaligned, so they are compared as copies.
    EXPECT_EQ(44100u, DWORD{chain.filter->OutputFormat()->nSamplesPerSec});
    EXPECT_EQ(2, chain.filter->OutputFormat()->nChannels);
}

TEST_F(CrossFeedPinsTest, ACheckThatReentersItsOwnPinAccepts)
{
    struct Case {
        const char* name;
        PIN_DIRECTION direction;
    };
    const Case cases[] = {{"input", PINDIR_INPUT}, {"output", PINDIR_OUTPUT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrossFeedChain chain(NewScriptedFilter());
        auto* filter = static_cast<ScriptedFilter*>(chain.filter);
        ASSERT_EQ(S_OK, chain.ConnectInput(WaveType(2)));
        const MediaTypeRecord stereo = WaveType(2);
        PinBase& pin = c.direction == PINDIR_INPUT ? static_cast<PinBase&>(filter->InputPin())
                                                   : static_cast<PinBase&>(filter->OutputPin());
        // Sums both pins' counters, so the count stays correct whichever pin's check triggers the
        // nested call.
        auto checks = [&] { return filter->inputChecks + filter->outputChecks; };
        int before = checks();
        ASSERT_EQ(S_OK, pin.CheckType(&stereo));
        // The number of processor checks one plain CheckType makes, used as the baseline for the
        // re-entrant call.
        const int plainChecks = checks() - before;

        // Arms the nested call; Reenter clears it on first use, so exactly one nested CheckType
        // happens.
        filter->reentryType = &stereo;
        before = checks();
        EXPECT_EQ(S_OK, pin.CheckType(&stereo));

        // reentryResult starts at E_FAIL, so S_OK here proves the nested call ran and was
        // accepted.
        EXPECT_EQ(S_OK, filter->reentryResult);
        // The re-entrant call makes no more processor checks than the plain one did, so the nested
        // CheckType answered without reaching the processor.
        EXPECT_EQ(plainChecks, checks() - before) << "the inner call answered without checking again";
    }
}

TEST_F(CrossFeedPinsTest, AnInputThatNoLongerFitsTheOutputAsksTheGraphToReconnectTheOutput)
{
    struct Case {
        const char* name;
        bool inGraph;
        HRESULT expected;
    };
    const Case cases[] = {{"in a graph", true, S_OK}, {"in no graph", false, VFW_E_NOT_IN_GRAPH}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFilterGraph graph;
        CrossFeedChain chain(NewScriptedFilter());
        auto* filter = static_cast<ScriptedFilter*>(chain.filter);
        ASSERT_EQ(S_OK, chain.ConnectInput(WaveType(2)));
        ASSERT_EQ(S_OK, chain.ConnectOutput(nullptr));
        // Both ends of the upstream link are disconnected, so the input can be connected again
        // while the output stays connected to the sink.
        ASSERT_EQ(S_OK, chain.source->output.Disconnect());
        ASSERT_EQ(S_OK, chain.InputPin()->Disconnect());
        // Only the first case puts the filter in a graph, so only it has a graph to ask for the
        // reconnection.
        if (c.inGraph) filter->JoinFilterGraph(&graph, PLATFORM_WIDE("Corvane"));
        // The type check passes; the pair found on completion does not.
        filter->pairVerdicts = {S_OK, VFW_E_TYPE_NOT_ACCEPTED};

        // The second queued verdict refuses the pair; in a graph the input connection still
        // succeeds, and without one it fails with VFW_E_NOT_IN_GRAPH.
        EXPECT_EQ(c.expected, chain.ConnectInput(WaveType(2)));

        // In the graph case the graph is asked exactly once to reconnect, and only for the output
        // pin; outside a graph nothing is asked.
        const std::vector<IPin*> reconnected = c.inGraph ? std::vector<IPin*>{chain.OutputPin()} : std::vector<IPin*>{};
        EXPECT_EQ(reconnected, graph.reconnected);
        // The failed connection outside a graph leaves the input unconnected.
        EXPECT_EQ(c.inGraph, filter->InputPin().IsConnected());
        // Leaves the graph before the local FakeFilterGraph is destroyed at the end of this
        // iteration.
        filter->JoinFilterGraph(nullptr, nullptr);
    }
}

// ---- Buffers

TEST_F(CrossFeedPinsTest, TheOutputBuffersMirrorTheInputAllocatorWhateverDownstreamAsks)
{
    struct Case {
        const char* name;
        bool inputConnected;
        WORD inputChannels;
        WORD outputChannels;
        LONG sizeFactor;  // of the input allocator's buffer size; 0: the request passes unchanged
    };
    const Case cases[] = {
        {"stereo to stereo", true, 2, 2, 1},
        {"mono to mono", true, 1, 1, 1},
        {"mono to stereo doubles the size", true, 1, 2, 2},
        {"input not connected: the request as made", false, 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrossFeedChain chain;
        if (c.inputConnected) {
            ASSERT_EQ(S_OK, chain.ConnectInput(WaveType(c.inputChannels)));
        }
        const MediaTypeRecord output = WaveType(c.outputChannels);
        // The output type is set directly on the filter rather than through a connection, so
        // SizeBuffers is tested on its own.
        ASSERT_EQ(S_OK, chain.filter->SetPinType(PINDIR_OUTPUT, &output));
        // Stays all zero when the input is unconnected; only the cases with a nonzero sizeFactor
        // read it.
        ALLOCATOR_PROPERTIES input = {0, 0, 0, 0};
        if (c.inputConnected) {
            ASSERT_EQ(S_OK, chain.filter->InputPin().Allocator()->GetProperties(&input));
        }

        FakeAllocator allocator;
        ALLOCATOR_PROPERTIES request = {1, 100, 1, 0};  // what downstream asked for
        EXPECT_EQ(S_OK, chain.filter->OutputPin().SizeBuffers(&allocator, &request));

        // For the mono-to-stereo case, an input buffer of N bytes gives 2N, since each mono sample
        // becomes two; count, alignment and prefix are copied unchanged from the input allocator.
        const ALLOCATOR_PROPERTIES expected =
            c.sizeFactor == 0
                ? ALLOCATOR_PROPERTIES{1, 100, 1, 0}
                : ALLOCATOR_PROPERTIES{input.cBuffers, input.cbBuffer * c.sizeFactor, input.cbAlign, input.cbPrefix};
        EXPECT_EQ(expected.cBuffers, allocator.properties.cBuffers);
        EXPECT_EQ(expected.cbBuffer, allocator.properties.cbBuffer);
        EXPECT_EQ(expected.cbAlign, allocator.properties.cbAlign);
        EXPECT_EQ(expected.cbPrefix, allocator.properties.cbPrefix);
        // SizeBuffers also writes the granted size back into the caller's request.
        EXPECT_EQ(expected.cbBuffer, request.cbBuffer) << "the request holds what was granted";
    }
}

TEST_F(CrossFeedPinsTest, AMonoStreamReachesAStereoOutputOnBothChannels)
{
    CrossFeedChain chain;
    ASSERT_EQ(S_OK, chain.ConnectInput(WaveType(1)));
    const MediaTypeRecord stereo = WaveType(2);
    ASSERT_EQ(S_OK, chain.ConnectOutput(&stereo));
    ALLOCATOR_PROPERTIES granted = {0, 0, 0, 0};
    ASSERT_EQ(S_OK, chain.sink->input.Allocator()->GetProperties(&granted));
    // The sink's allocator was sized through the pin: twice the chain's input buffer size, because
    // the input is mono and the output is stereo.
    EXPECT_EQ(2 * CrossFeedChain::bufferBytes, granted.cbBuffer);
    ASSERT_EQ(S_OK, chain.Pause());

    const std::vector<float> mono = {0.5f, -0.25f, 0.125f};
    EXPECT_EQ(S_OK, chain.Push(mono));

    // Each mono sample appears unchanged on both the left and the right channel.
    const std::vector<float> expected = {0.5f, 0.5f, -0.25f, -0.25f, 0.125f, 0.125f};
    EXPECT_EQ(expected, chain.sink->audio);
    // SamplePosition counts frames, so it reads 3 rather than the 6 floats delivered.
    EXPECT_EQ(3, chain.filter->SamplePosition());
}

// ---- Flushes and segments

TEST_F(CrossFeedPinsTest, BeginFlushTellsDownstreamBeforeTheInputStartsFlushing)
{
    struct Case {
        const char* name;
        bool outputConnected;
        HRESULT downstreamAnswer;
        HRESULT expected;
        bool flushing;
        std::vector<std::string> downstreamEvents;
    };
    const Case cases[] = {
        {"output connected", true, S_OK, S_OK, true, {"BeginFlush"}},
        {"output not connected", false, S_OK, S_OK, true, {}},
        {"downstream refuses", true, E_FAIL, E_FAIL, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrossFeedChain chain;
        ASSERT_EQ(S_OK, chain.ConnectInput(WaveType(2)));
        if (c.outputConnected) {
            ASSERT_EQ(S_OK, chain.ConnectOutput(nullptr));
        }
        chain.sink->flushResult = c.downstreamAnswer;
        bool flushingWhenDownstreamHeard = true;
        // Captures the input pin's flushing state at the moment downstream is told to flush.
        chain.sink->onBeginFlush = [&] { flushingWhenDownstreamHeard = chain.filter->InputPin().IsFlushing(); };

        EXPECT_EQ(c.expected, chain.InputPin()->BeginFlush());

        EXPECT_EQ(c.flushing, chain.filter->InputPin().IsFlushing());
        EXPECT_EQ(c.downstreamEvents, chain.sink->events);
        if (!c.downstreamEvents.empty()) {
            // Downstream heard BeginFlush while the input was not yet flushing, so the flush went
            // downstream first.
            EXPECT_FALSE(flushingWhenDownstreamHeard);
        }
    }
}

TEST_F(CrossFeedPinsTest, EndFlushAndNewSegmentGoDownstreamFirst)
{
    CrossFeedChain chain;
    ASSERT_EQ(S_OK, chain.ConnectInput(WaveType(2)));
    ASSERT_EQ(S_OK, chain.ConnectOutput(nullptr));
    // BeginFlush comes first, because EndFlush is checked as the end of a flush that has actually
    // started.
    ASSERT_EQ(S_OK, chain.InputPin()->BeginFlush());

    EXPECT_EQ(S_OK, chain.InputPin()->EndFlush());
    EXPECT_FALSE(chain.filter->InputPin().IsFlushing());
    // The segment values are stored on the input and forwarded unchanged, rate included, after
    // EndFlush, as the event order below confirms.
    EXPECT_EQ(S_OK, chain.InputPin()->NewSegment(10, 20, 0.5));
    EXPECT_EQ(10, chain.filter->InputPin().SegmentStart());
    EXPECT_EQ(20, chain.filter->InputPin().SegmentStop());

    const std::vector<std::string> events = {"BeginFlush", "EndFlush", "NewSegment"};
    EXPECT_EQ(events, chain.sink->events);
    EXPECT_EQ(10, chain.sink->segmentStart);
    EXPECT_EQ(20, chain.sink->segmentStop);
    EXPECT_EQ(0.5, chain.sink->segmentRate);
}

TEST_F(CrossFeedPinsTest, AFlushReachesADownstreamPinThatHoldsTheSampleBeingDelivered)
{
    CrossFeedChain chain;
    ASSERT_EQ(S_OK, chain.ConnectInput(WaveType(2)));
    ASSERT_EQ(S_OK, chain.ConnectOutput(nullptr));
    ASSERT_EQ(S_OK, chain.Pause());
    // Makes the sink block inside Receive until a flush reaches it.
    chain.sink->holdUntilFlushed = true;

    // The streaming thread renders a sample and stays inside the delivery, holding
    // the filter lock, until downstream is flushed.
    HRESULT pushed = E_FAIL;
    std::thread streaming([&] { pushed = chain.Push(std::vector<float>(64, 0.5f)); });
    // A bounded wait for the streaming thread to be inside Receive; if it never gets there, the
    // flush is not waited for.
    const bool holding = chain.sink->WaitUntilHolding(30);

    // A packaged_task lets the flush's result be read through a future that can be waited on with
    // a timeout.
    std::packaged_task<HRESULT()> flush([&] { return chain.InputPin()->BeginFlush(); });
    std::future<HRESULT> flushed = flush.get_future();
    std::thread flushing(std::move(flush));
    // A bound on the wait, so that a filter that deadlocks fails the test instead of
    // hanging it; the sink is then let go so that both threads can end.
    const bool finished = holding && flushed.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Releases the held sink, so a deadlocked filter cannot keep the joins below waiting for ever.
    if (!finished) chain.sink->Abandon();
    streaming.join();
    flushing.join();

    ASSERT_TRUE(holding) << "the sample never reached downstream";
    EXPECT_TRUE(finished) << "the flush waited for the delivery it was meant to end";
    EXPECT_EQ(S_OK, flushed.get());
    // The delivery cut short by the flush returns S_FALSE to the streaming thread.
    EXPECT_EQ(S_FALSE, pushed) << "downstream refused the flushed sample";
    EXPECT_TRUE(chain.filter->InputPin().IsFlushing());
    // Receive was recorded before BeginFlush, so the flush reached downstream while the sample was
    // still held.
    const std::vector<std::string> events = {"Receive", "BeginFlush"};
    EXPECT_EQ(events, chain.sink->events);
}

// ---- Seeking

TEST_F(CrossFeedPinsTest, SeekingRequestsOnTheOutputShareOnePassThroughObject)
{
    CrossFeedChain chain;
    IPin* output = chain.OutputPin();
    // QueryAs returns a referenced pointer or null; every non-null result is released once at the
    // end.
    auto* seeking = QueryAs<IMediaSeeking>(output, IID_IMediaSeeking);
    auto* again = QueryAs<IMediaSeeking>(output, IID_IMediaSeeking);
    // IMediaPosition is queried only as IUnknown; the test checks only that it is present.
    auto* position = QueryAs<IUnknown>(output, IID_IMediaPosition);
    ASSERT_NE(nullptr, seeking);
    // Two queries for IMediaSeeking return the same object.
    EXPECT_EQ(seeking, again);
    EXPECT_NE(nullptr, position);

    // The pass-through is aggregated: its interfaces lead back to the pin.
    auto* pin = QueryAs<IPin>(seeking, IID_IPin);
    // Asking the seeking object for IPin returns the output pin itself, so the pass-through is
    // aggregated by the pin.
    EXPECT_EQ(output, pin);
    if (pin != nullptr) pin->Release();
    if (position != nullptr) position->Release();
    again->Release();
    seeking->Release();
}
