// The generic input pin: allocator hand-over, flushing and streaming state,
// ReceiveMultiple and whether receiving can block.
#include "base/InputPinBase.h"

#include "support/ComTesting.h"
#include "support/FakeAllocator.h"
#include "support/FakeMediaSample.h"
#include "support/FakePin.h"
#include "support/TestFilterFixture.h"

using namespace corvane;

namespace {

// A failure code the fakes are set to return, so each test can check that the pin passes that
// exact code back unchanged.
constexpr HRESULT failure1 = static_cast<HRESULT>(0x80040A01u);

class InputPinBaseTest : public TestFilterFixture {
protected:
    // The base teardown runs first so the filter is released. Then every fake must be back to zero
    // references, which catches any AddRef the pin never matched with a Release.
    void TearDown() override
    {
        TestFilterFixture::TearDown();
        EXPECT_EQ(0, allocator.References());
        EXPECT_EQ(0, other.References());
        EXPECT_EQ(0, upstream.References());
        EXPECT_EQ(0, downstream.References());
    }

    // Connects the filter's input the way an upstream output would, through ReceiveConnection. An
    // ASSERT failure here returns only from this helper, so the calling test goes on.
    void ConnectInput()
    {
        MediaTypeRecord type = AudioType(1);
        ASSERT_EQ(S_OK, filter->input.ReceiveConnection(&upstream, &type));
    }

    void ConnectOutput()
    {
        // The downstream fake is given `other` before Connect, so anything the connection does
        // with the downstream allocator touches `other` and leaves `allocator` to the input-pin
        // checks.
        downstream.allocator = &other;
        MediaTypeRecord type = AudioType(1);
        ASSERT_EQ(S_OK, filter->output.Connect(&downstream, &type));
    }

    FakeAllocator allocator;
    FakeAllocator other;
    FakePin upstream{PINDIR_OUTPUT};
    FakePin downstream{PINDIR_INPUT};
};

TEST_F(InputPinBaseTest, NotifiedAllocatorIsCountedHandedOutAndReplaced)
{
    // NotifyAllocator keeps one reference. GetAllocator adds one for the caller, making 2, and
    // that one is released below.
    EXPECT_EQ(S_OK, filter->input.NotifyAllocator(&allocator, TRUE));
    EXPECT_EQ(1, allocator.References());

    IMemAllocator* given = nullptr;
    EXPECT_EQ(S_OK, filter->input.GetAllocator(&given));
    EXPECT_EQ(static_cast<IMemAllocator*>(&allocator), given);
    EXPECT_EQ(2, allocator.References());
    given->Release();

    // Replacing the allocator releases the old one (0) and holds the new one (1).
    EXPECT_EQ(S_OK, filter->input.NotifyAllocator(&other, FALSE));
    EXPECT_EQ(0, allocator.References());
    EXPECT_EQ(1, other.References());

    // A null allocator is refused with E_POINTER and leaves the held allocator in place.
    EXPECT_EQ(E_POINTER, filter->input.NotifyAllocator(nullptr, FALSE));
    EXPECT_EQ(static_cast<IMemAllocator*>(&other), filter->input.Allocator());
    EXPECT_EQ(E_POINTER, filter->input.GetAllocator(nullptr));
    // GetAllocatorRequirements answers E_NOTIMPL even for a null argument.
    EXPECT_EQ(E_NOTIMPL, filter->input.GetAllocatorRequirements(nullptr));
}

TEST_F(InputPinBaseTest, DeactivateNeedsAnAllocatorAndDecommitsIt)
{
    // The InputPinBase:: qualifier calls the base Deactivate directly. With no allocator held it
    // returns VFW_E_NO_ALLOCATOR.
    EXPECT_EQ(VFW_E_NO_ALLOCATOR, filter->input.InputPinBase::Deactivate());
    filter->input.NotifyAllocator(&allocator, FALSE);
    // An open flush plus a failing decommit: Deactivate still calls Decommit once, still clears
    // the flush, and returns the decommit error.
    filter->input.BeginFlush();
    allocator.decommitResult = failure1;
    EXPECT_EQ(failure1, filter->input.InputPinBase::Deactivate());
    EXPECT_EQ(1, allocator.decommits);
    EXPECT_FALSE(filter->input.IsFlushing());
    // Put back so the fake decommits successfully for the rest of the test.
    allocator.decommitResult = S_OK;
}

TEST_F(InputPinBaseTest, StreamingStateFollowsTheFilterStateAndFlushing)
{
    ConnectInput();
    filter->input.NotifyAllocator(&allocator, FALSE);
    // Streaming needs a non-stopped filter. Stopped gives VFW_E_WRONG_STATE, paused gives S_OK,
    // and flushing gives S_FALSE until EndFlush.
    EXPECT_EQ(VFW_E_WRONG_STATE, filter->input.CheckStreamingState());
    ASSERT_EQ(S_OK, filter->Pause());
    EXPECT_EQ(S_OK, filter->input.CheckStreamingState());
    EXPECT_EQ(S_OK, filter->input.BeginFlush());
    EXPECT_TRUE(filter->input.IsFlushing());
    EXPECT_EQ(S_FALSE, filter->input.CheckStreamingState());
    EXPECT_EQ(S_OK, filter->input.EndFlush());
    EXPECT_EQ(S_OK, filter->input.CheckStreamingState());

    // Stopping clears a flush left open.
    filter->input.BeginFlush();
    EXPECT_EQ(S_OK, filter->Stop());
    EXPECT_FALSE(filter->input.IsFlushing());
}

TEST_F(InputPinBaseTest, ReceiveMultipleStopsAtTheFirstSampleNotTakenWithSOk)
{
    FakeMediaSample a(16), b(16), c(16);
    IMediaSample* samples[] = {&a, &b, &c};
    // receiveResult is what the pin's Receive gives for every sample. `processed` counts only
    // samples taken with S_OK. So for S_FALSE or a failure, one sample is received, `processed`
    // stays 0, and that result is returned.
    struct Case {
        HRESULT receive;
        LONG count;
        HRESULT result;
        LONG processed;
        std::size_t received;
    } cases[] = {
        {S_OK, 3, S_OK, 3, 3},
        {S_OK, 0, S_OK, 0, 0},
        {S_FALSE, 3, S_FALSE, 0, 1},
        {failure1, 2, failure1, 0, 1},
    };
    for (const Case& c : cases) {
        filter->input.received.clear();
        filter->input.receiveResult = c.receive;
        // Seeded with -1 to show that ReceiveMultiple writes the count even when given zero
        // samples.
        LONG processed = -1;
        EXPECT_EQ(c.result, filter->input.ReceiveMultiple(samples, c.count, &processed));
        EXPECT_EQ(c.processed, processed);
        EXPECT_EQ(c.received, filter->input.received.size());
    }
    LONG processed = 0;
    EXPECT_EQ(E_POINTER, filter->input.ReceiveMultiple(nullptr, 1, &processed));
}

TEST_F(InputPinBaseTest, ReceiveCanBlockAsksTheDownstreamSideOfTheConnectedOutput)
{
    // With no output connection there is nobody to ask, so the pin answers S_OK (may block).
    EXPECT_EQ(S_OK, filter->input.ReceiveCanBlock());  // no connected output: it may block

    ConnectOutput();
    // A downstream S_OK or S_FALSE is passed through. An error such as E_NOTIMPL, or a downstream
    // pin with no IMemInputPin, gives S_OK.
    struct Case {
        HRESULT downstreamAnswer;
        bool answersMemInputPin;
        HRESULT result;
    } cases[] = {
        {S_FALSE, true, S_FALSE},
        {S_OK, true, S_OK},
        {E_NOTIMPL, true, S_OK},
        {S_FALSE, false, S_OK},
    };
    for (const Case& c : cases) {
        downstream.receiveCanBlockResult = c.downstreamAnswer;
        downstream.answersMemInputPin = c.answersMemInputPin;
        EXPECT_EQ(c.result, filter->input.ReceiveCanBlock()) << std::hex << c.downstreamAnswer;
    }
    // Restored so the downstream fake exposes IMemInputPin again for the rest of the test.
    downstream.answersMemInputPin = true;
}

TEST_F(InputPinBaseTest, BreakingTheConnectionGivesUpTheAllocatorUnlessItCannotBeDecommitted)
{
    ConnectInput();
    filter->input.NotifyAllocator(&allocator, FALSE);
    // A failing decommit makes Disconnect return that error and keep both the allocator and the
    // connection. Once decommit succeeds, the retry drops the allocator.
    allocator.decommitResult = failure1;
    EXPECT_EQ(failure1, filter->input.Disconnect());
    EXPECT_EQ(static_cast<IMemAllocator*>(&allocator), filter->input.Allocator());
    EXPECT_TRUE(filter->input.IsConnected());

    allocator.decommitResult = S_OK;
    EXPECT_EQ(S_OK, filter->input.Disconnect());
    EXPECT_EQ(nullptr, filter->input.Allocator());
}

TEST_F(InputPinBaseTest, DestroyedPinReleasesItsAllocator)
{
    // A second filter, separate from the fixture's. Releasing its last reference destroys its pin,
    // and the pin's allocator reference has to go with it.
    TestFilter* another = TestFilter::New();
    another->input.NotifyAllocator(&allocator, FALSE);
    EXPECT_EQ(1, allocator.References());
    another->Release();
    EXPECT_EQ(0, allocator.References());
}

}  // namespace
