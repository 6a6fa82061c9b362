// The generic output pin: allocator choice with its fall-back, activation, buffers and
// deliveries passed to the connected input pin.
#include "base/OutputPinBase.h"

#include "support/ComTesting.h"
#include "support/FakeAllocator.h"
#include "support/FakeMediaSample.h"
#include "support/FakePin.h"
#include "support/TestFilterFixture.h"

#include <optional>

using namespace corvane;

namespace {

// Two distinct failure codes that the fakes are told to return, so a test can tell which step's
// failure came back.
constexpr HRESULT failure1 = static_cast<HRESULT>(0x80040A01u);
constexpr HRESULT failure2 = static_cast<HRESULT>(0x80040A02u);

// Compares the four ALLOCATOR_PROPERTIES fields one by one.
bool SameProperties(const ALLOCATOR_PROPERTIES& a, const ALLOCATOR_PROPERTIES& b)
{
    return a.cBuffers == b.cBuffers && a.cbBuffer == b.cbBuffer && a.cbAlign == b.cbAlign && a.cbPrefix == b.cbPrefix;
}

// Gives a connected-pin fixture: SetUp wires the peer's allocator and the pin's own fall-back
// allocator, and TearDown checks, after the base fixture's teardown, that no reference on the peer
// or either allocator is left over.
class OutputPinBaseTest : public TestFilterFixture {
protected:
    void SetUp() override
    {
        TestFilterFixture::SetUp();
        peer.allocator = &peerAllocator;
        // The pin's own allocator is the one handed out when the pin falls back from the peer's.
        filter->output.ownAllocator = &ownAllocator;
    }
    void TearDown() override
    {
        TestFilterFixture::TearDown();
        EXPECT_EQ(0, peer.References());
        EXPECT_EQ(0, peerAllocator.References());
        EXPECT_EQ(0, ownAllocator.References());
    }

    // Connects the filter's output pin to the fake input peer with an audio media type; each
    // test's result depends on how the fakes were set up before this call.
    HRESULT Connect()
    {
        MediaTypeRecord type = AudioType(1);
        return filter->output.Connect(&peer, &type);
    }

    FakePin peer{PINDIR_INPUT};
    FakeAllocator peerAllocator;
    FakeAllocator ownAllocator;
};

TEST_F(OutputPinBaseTest, PeersAllocatorIsSizedFromItsRequirementsAndNotified)
{
    // Requirements in ALLOCATOR_PROPERTIES order: 4 buffers of 1024 bytes, alignment 0, prefix 16.
    peer.requirements = {4, 1024, 0, 16};
    peer.requirementsResult = S_OK;
    ASSERT_EQ(S_OK, Connect());

    // The alignment of 0 the peer asked for becomes 1.
    const ALLOCATOR_PROPERTIES expected = {4, 1024, 1, 16};
    // Exactly one size request means the pin sized the peer's allocator once and never went on to
    // its own.
    ASSERT_EQ(1u, filter->output.sizeRequests.size());
    EXPECT_TRUE(SameProperties(expected, filter->output.sizeRequests[0]));
    EXPECT_TRUE(SameProperties(expected, peerAllocator.properties));
    EXPECT_EQ(static_cast<IMemAllocator*>(&peerAllocator), filter->output.Allocator());
    EXPECT_EQ(static_cast<IMemAllocator*>(&peerAllocator), peer.notifiedAllocator);
    EXPECT_EQ(FALSE, peer.notifiedReadOnly);
    // While connected, the pin holds exactly one reference on the allocator it chose and none on
    // the other.
    EXPECT_EQ(1, peerAllocator.References());
    EXPECT_EQ(0, ownAllocator.References());
}

TEST_F(OutputPinBaseTest, RequirementsThePeerDoesNotGiveAreAllZeroWithAlignmentOne)
{
    // With the peer's requirements left as the fixture sets them, the request starts from zeros
    // and the alignment is still raised to 1.
    ASSERT_EQ(S_OK, Connect());
    const ALLOCATOR_PROPERTIES expected = {0, 0, 1, 0};
    EXPECT_TRUE(SameProperties(expected, filter->output.sizeRequests[0]));
}

TEST_F(OutputPinBaseTest, FallsBackOnItsOwnAllocatorWhenThePeersCannotBeUsed)
{
    // Each way the first choice can fail.
    struct Case {
        const char* what;
        HRESULT getAllocator, peerSizing;
        bool peerRefusesItsOwn;
    } cases[] = {
        {"the peer has no allocator to give", failure1, S_OK, false},
        {"the peer's allocator refuses the sizes", S_OK, failure1, false},
        {"the peer refuses its own allocator", S_OK, S_OK, true},
    };
    // Each case disconnects at its end, so the next one starts unconnected with both allocators
    // back at no references.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        peer.getAllocatorResult = c.getAllocator;
        peerAllocator.setPropertiesResult = c.peerSizing;
        // Setting refusedAllocator makes the peer turn down its own allocator when notified of it,
        // which forces the fall-back even though getting and sizing it worked.
        peer.refusedAllocator = c.peerRefusesItsOwn ? &peerAllocator : nullptr;

        ASSERT_EQ(S_OK, Connect());
        EXPECT_EQ(static_cast<IMemAllocator*>(&ownAllocator), filter->output.Allocator());
        EXPECT_EQ(static_cast<IMemAllocator*>(&ownAllocator), peer.notifiedAllocator);
        EXPECT_EQ(1, ownAllocator.References());
        EXPECT_EQ(0, peerAllocator.References());
        ASSERT_EQ(S_OK, filter->output.Disconnect());
    }
}

TEST_F(OutputPinBaseTest, FailingFallBackReportsTheFailingStepAndKeepsNoAllocator)
{
    // The peer never offers an allocator, so every case goes straight to the fall-back and fails
    // at a different step of it.
    peer.getAllocatorResult = failure1;
    struct Case {
        const char* what;
        std::optional<HRESULT> create;
        HRESULT ownSizing, notify;
    } cases[] = {
        {"no allocator of its own", failure2, S_OK, S_OK},
        {"its own allocator refuses the sizes", std::nullopt, failure2, S_OK},
        {"the peer refuses its allocator", std::nullopt, S_OK, failure2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No value lets the pin create its own allocator; a value makes creation fail with that
        // code.
        filter->output.createAllocatorResult = c.create;
        ownAllocator.setPropertiesResult = c.ownSizing;
        peer.notifyAllocatorResult = c.notify;
        // Clearing the call log makes its last entry the last call this Connect made.
        peer.calls.clear();

        EXPECT_EQ(failure2, Connect());
        EXPECT_FALSE(filter->output.IsConnected());
        EXPECT_EQ(nullptr, filter->output.Allocator());
        // After a failed allocator step the pin disconnects the peer before returning the failure,
        // and holds no reference on its own allocator.
        EXPECT_EQ("Disconnect", peer.calls.back());
        EXPECT_EQ(0, ownAllocator.References());
    }
}

TEST_F(OutputPinBaseTest, ActivationCommitsAndDeactivationDecommitsTheAllocator)
{
    // Without a connection there is no allocator to commit or decommit; the qualified calls reach
    // the base versions even if the test filter's pin overrides them.
    EXPECT_EQ(VFW_E_NO_ALLOCATOR, filter->output.OutputPinBase::Activate());
    EXPECT_EQ(VFW_E_NO_ALLOCATOR, filter->output.OutputPinBase::Deactivate());

    ASSERT_EQ(S_OK, Connect());
    // Pausing activates the pin, which commits the allocator once; stopping deactivates it and
    // decommits once.
    EXPECT_EQ(S_OK, filter->Pause());
    EXPECT_EQ(1, peerAllocator.commits);
    EXPECT_EQ(S_OK, filter->Stop());
    EXPECT_EQ(1, peerAllocator.decommits);

    // A commit failure comes back through Pause and a decommit failure through Deactivate; the
    // decommit result is then reset because a later disconnect decommits and would fail with it.
    peerAllocator.commitResult = failure1;
    EXPECT_EQ(failure1, filter->Pause());
    peerAllocator.decommitResult = failure2;
    EXPECT_EQ(failure2, filter->output.OutputPinBase::Deactivate());
    peerAllocator.decommitResult = S_OK;
}

TEST_F(OutputPinBaseTest, ObtainBufferComesFromTheConnectionsAllocator)
{
    IMediaSample* sample = nullptr;
    // Unconnected, ObtainBuffer has no allocator to ask and answers E_NOINTERFACE.
    EXPECT_EQ(E_NOINTERFACE, filter->output.ObtainBuffer(&sample, nullptr, nullptr, 0));

    ASSERT_EQ(S_OK, Connect());
    ASSERT_EQ(S_OK, filter->output.ObtainBuffer(&sample, nullptr, nullptr, 0));
    EXPECT_EQ(static_cast<IMediaSample*>(&peerAllocator.sample), sample);
    // The sample comes back with a reference that the caller releases.
    sample->Release();

    peerAllocator.getBufferResult = failure1;
    EXPECT_EQ(failure1, filter->output.ObtainBuffer(&sample, nullptr, nullptr, 0));
}

TEST_F(OutputPinBaseTest, DeliveriesGoToTheConnectedPinAndReturnItsAnswer)
{
    FakeMediaSample sample(32);
    // Every delivery call refuses with VFW_E_NOT_CONNECTED before a connection exists.
    EXPECT_EQ(VFW_E_NOT_CONNECTED, filter->output.DeliverSample(&sample));
    EXPECT_EQ(VFW_E_NOT_CONNECTED, filter->output.PassEndOfStream());
    EXPECT_EQ(VFW_E_NOT_CONNECTED, filter->output.PassBeginFlush());
    EXPECT_EQ(VFW_E_NOT_CONNECTED, filter->output.PassEndFlush());
    EXPECT_EQ(VFW_E_NOT_CONNECTED, filter->output.PassNewSegment(1, 2, 1.0));

    ASSERT_EQ(S_OK, Connect());
    peer.calls.clear();
    // Whatever Receive answers, S_FALSE here, is returned unchanged rather than turned into S_OK.
    peer.receiveResult = S_FALSE;
    EXPECT_EQ(S_FALSE, filter->output.DeliverSample(&sample));
    ASSERT_EQ(1u, peer.received.size());
    EXPECT_EQ(static_cast<IMediaSample*>(&sample), peer.received[0]);

    // One result is used for all four stream calls; each is passed to the peer and its failure
    // returned, and the call log shows they arrived in the order made.
    peer.streamResult = failure1;
    EXPECT_EQ(failure1, filter->output.PassBeginFlush());
    EXPECT_EQ(failure1, filter->output.PassEndFlush());
    EXPECT_EQ(failure1, filter->output.PassNewSegment(100, 200, 2.0));
    EXPECT_EQ(failure1, filter->output.PassEndOfStream());
    const std::vector<std::string> told = {"BeginFlush", "EndFlush", "NewSegment", "EndOfStream"};
    EXPECT_EQ(told, peer.calls);
    EXPECT_EQ(100, peer.segmentStart);
    EXPECT_EQ(200, peer.segmentStop);
    EXPECT_EQ(2.0, peer.segmentRate);
}

TEST_F(OutputPinBaseTest, PeerWithoutMemInputPinIsRefused)
{
    // A peer that does not answer for IMemInputPin is refused with E_NOINTERFACE, and the pin
    // keeps no peer input.
    peer.answersMemInputPin = false;
    EXPECT_EQ(E_NOINTERFACE, Connect());
    EXPECT_FALSE(filter->output.IsConnected());
    EXPECT_EQ(nullptr, filter->output.PeerInput());
}

TEST_F(OutputPinBaseTest, DisconnectWhoseDecommitFailsKeepsAllocatorAndPeerInput)
{
    ASSERT_EQ(S_OK, Connect());
    // Disconnect decommits first; when that fails it returns the failure and keeps both the
    // allocator and the peer input, so a second Disconnect can try again and then clears both.
    peerAllocator.decommitResult = failure1;
    EXPECT_EQ(failure1, filter->output.Disconnect());
    EXPECT_EQ(static_cast<IMemAllocator*>(&peerAllocator), filter->output.Allocator());
    EXPECT_EQ(static_cast<IMemInputPin*>(&peer), filter->output.PeerInput());
    peerAllocator.decommitResult = S_OK;
    EXPECT_EQ(S_OK, filter->output.Disconnect());
    EXPECT_EQ(nullptr, filter->output.Allocator());
    EXPECT_EQ(nullptr, filter->output.PeerInput());
}

}  // namespace
