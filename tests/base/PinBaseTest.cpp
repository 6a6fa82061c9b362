// The generic pin: interfaces, the connection handshake (full and partial types, the
// order types are tried in, refusals), disconnection and the pin's information.
#include "base/PinBase.h"

#include "base/FilterBase.h"
#include "support/ComTesting.h"
#include "support/FakeAllocator.h"
#include "support/FakePin.h"
#include "support/TestFilter.h"

#include <algorithm>
#include <cstring>

using namespace corvane;

namespace {

// A failure code the tests plant in fakes and filters; seeing exactly this value come back shows
// it was passed through unchanged rather than replaced by a generic code.
constexpr HRESULT failure1 = static_cast<HRESULT>(0x80040A01u);

// A source filter (its output pin) and a sink filter (its input pin), both built on
// the base classes, with fake allocators so that no runtime object is needed.
class PinBaseTest : public LiveObjectTest {
protected:
    // The sink's input pin is given sinkAllocator before any connection, so a source connecting to
    // it finds this allocator on the sink and uses it, which the connection tests then check.
    void SetUp() override
    {
        LiveObjectTest::SetUp();
        source = TestFilter::New();
        sink = TestFilter::New();
        ASSERT_EQ(S_OK, sink->input.NotifyAllocator(&sinkAllocator, FALSE));
    }
    // Both filters are stopped before disconnecting, because Disconnect answers VFW_E_NOT_STOPPED
    // while a filter is running. The Release calls must return zero and the fakes must hold no
    // references, so any test that leaks a reference fails here even when its own checks passed.
    void TearDown() override
    {
        source->Stop();
        sink->Stop();
        source->output.Disconnect();
        sink->input.Disconnect();
        EXPECT_EQ(0u, source->Release());
        EXPECT_EQ(0u, sink->Release());
        EXPECT_EQ(0, sinkAllocator.References());
        EXPECT_EQ(0, peer.References());
        LiveObjectTest::TearDown();
    }

    // These are the IPin pointers the pins expose; the tests compare them with what ConnectedTo
    // and the enumerator hand back.
    IPin* SourcePin() { return source->output.PinInterface(); }
    IPin* SinkPin() { return sink->input.PinInterface(); }

    // Checks the out pointer as well as the code: an unconnected pin must write null into it, not
    // leave it untouched.
    void ExpectUnconnected(PinBase& pin)
    {
        IPin* other = nullptr;
        EXPECT_EQ(VFW_E_NOT_CONNECTED, pin.ConnectedTo(&other));
        EXPECT_EQ(nullptr, other);
    }

    TestFilter* source = nullptr;
    TestFilter* sink = nullptr;
    FakeAllocator sinkAllocator;
    // A fake input pin used when a test must choose the far end's answers to ReceiveConnection,
    // GetAllocator and the rest, and read back the calls it got.
    FakePin peer{PINDIR_INPUT};
};

// A sink pin answers IMemInputPin and a source pin does not; neither answers IBaseFilter.
TEST_F(PinBaseTest, PinsAnswerThePinInterfacesWithTheirOwnIdentity)
{
    CheckInterface(SinkPin(), IID_IPin, true);
    CheckInterface(SinkPin(), IID_IQualityControl, true);
    CheckInterface(SinkPin(), IID_IMemInputPin, true);
    CheckInterface(SinkPin(), IID_IBaseFilter, false);
    CheckInterface(SourcePin(), IID_IPin, true);
    CheckInterface(SourcePin(), IID_IQualityControl, true);
    CheckInterface(SourcePin(), IID_IMemInputPin, false);

    // The pin's IUnknown is a different pointer from the filter's, yet the count below shows that
    // references taken on the pin land on the filter: the fixture's one plus the two identities
    // make 3.
    IUnknown* pinIdentity = QueryAs<IUnknown>(SinkPin(), IID_IUnknown);
    IUnknown* filterIdentity = QueryAs<IUnknown>(sink->BaseFilter(), IID_IUnknown);
    EXPECT_NE(pinIdentity, filterIdentity);
    EXPECT_EQ(3u, RefCount(sink->BaseFilter()));  // both identities count on the filter
    pinIdentity->Release();
    filterIdentity->Release();
}

TEST_F(PinBaseTest, ConnectWithAFullTypeConnectsBothEnds)
{
    MediaTypeRecord type = AudioType(1);
    ASSERT_EQ(S_OK, source->output.Connect(SinkPin(), &type));

    IPin* other = nullptr;
    EXPECT_EQ(S_OK, source->output.ConnectedTo(&other));
    EXPECT_EQ(SinkPin(), other);
    other->Release();
    EXPECT_EQ(S_OK, sink->input.ConnectedTo(&other));
    EXPECT_EQ(SourcePin(), other);
    other->Release();

    // Both ends keep the same type, and subtype number 1 comes from AudioType(1).
    EXPECT_EQ(1u, SubtypeNumber(source->output.ConnectionType()));
    EXPECT_EQ(1u, SubtypeNumber(sink->input.ConnectionType()));
    // The source took the sink's allocator, sized it and told the sink.
    EXPECT_EQ(static_cast<IMemAllocator*>(&sinkAllocator), source->output.Allocator());
    EXPECT_EQ(1, sinkAllocator.setPropertiesCalls);
    EXPECT_EQ(static_cast<IMemAllocator*>(&sinkAllocator), sink->input.Allocator());
}

// In Connect, any answer other than S_OK counts as a refusal, whether it is S_FALSE, another
// success code or a failure. All of them become VFW_E_TYPE_NOT_ACCEPTED except E_OUTOFMEMORY,
// which is passed on. QueryAccept treats success codes differently, as a later test shows.
TEST_F(PinBaseTest, RefusedFullTypeLeavesBothPinsUnconnected)
{
    // What the refusing CheckType answers, and what Connect then reports.
    struct Case {
        HRESULT refusal;
        HRESULT result;
    } cases[] = {
        {S_FALSE, VFW_E_TYPE_NOT_ACCEPTED},
        {static_cast<HRESULT>(0x00040001), VFW_E_TYPE_NOT_ACCEPTED},
        {E_FAIL, VFW_E_TYPE_NOT_ACCEPTED},
        {E_INVALIDARG, VFW_E_TYPE_NOT_ACCEPTED},
        {VFW_E_TYPE_NOT_ACCEPTED, VFW_E_TYPE_NOT_ACCEPTED},
        {E_OUTOFMEMORY, E_OUTOFMEMORY},
    };
    MediaTypeRecord type = AudioType(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        // Refused by the connecting pin itself...
        source->output.accepted = {9};
        source->output.refusal = c.refusal;
        EXPECT_EQ(c.result, source->output.Connect(SinkPin(), &type));
        ExpectUnconnected(source->output);
        ExpectUnconnected(sink->input);
        // ...and by the receiving pin.
        source->output.accepted = {};
        sink->input.accepted = {9};
        sink->input.refusal = c.refusal;
        EXPECT_EQ(c.result, source->output.Connect(SinkPin(), &type));
        ExpectUnconnected(source->output);
        ExpectUnconnected(sink->input);
        sink->input.accepted = {};
        EXPECT_EQ(1u, RefCount(sink->BaseFilter()));  // the source holds nothing on the sink
    }
}

// The sink's types 1 and 2 are tried first. The source lists 2 and 3, so type 1 is refused and
// type 2 is taken, and the source's own type 3 is never tried. The log shows that SizeBuffers runs
// only once, after the type is settled.
TEST_F(PinBaseTest, PartialTypeTriesTheReceivingPinsTypesBeforeItsOwn)
{
    sink->input.proposals = {AudioType(1), AudioType(2)};
    source->output.proposals = {AudioType(3)};
    source->output.accepted = {2, 3};

    MediaTypeRecord anyAudio;
    anyAudio.majortype = MEDIATYPE_Audio;
    ASSERT_EQ(S_OK, source->output.Connect(SinkPin(), &anyAudio));
    EXPECT_EQ(2u, SubtypeNumber(source->output.ConnectionType()));
    const CallLog tried = {"Output.CheckType 1", "Output.CheckType 2", "Output.SizeBuffers"};
    EXPECT_EQ(tried, source->log);
}

// The partial type names subtype 3, so the sink's types 1 and 2 fail to match it. CheckType is
// never called for them, and only the source's own type 3 is checked.
TEST_F(PinBaseTest, ReceivingPinsTypesThatMissThePartialTypeArePassedOver)
{
    sink->input.proposals = {AudioType(1), AudioType(2)};
    source->output.proposals = {AudioType(3)};

    MediaTypeRecord wanted;
    wanted.majortype = MEDIATYPE_Audio;
    wanted.subtype = TestSubtype(3);
    ASSERT_EQ(S_OK, source->output.Connect(SinkPin(), &wanted));
    EXPECT_EQ(3u, SubtypeNumber(sink->input.ConnectionType()));
    const CallLog tried = {"Output.CheckType 3", "Output.SizeBuffers"};
    EXPECT_EQ(tried, source->log);
}

// With a null type every proposal is tried, first the sink's type 1 and then the source's type 2.
// Since 7 matches neither, the result is VFW_E_NO_ACCEPTABLE_TYPES and not a refusal code.
TEST_F(PinBaseTest, NoTypeGivenAndNoneAcceptedReportsNoAcceptableTypes)
{
    sink->input.proposals = {AudioType(1)};
    source->output.proposals = {AudioType(2)};
    source->output.accepted = {7};
    EXPECT_EQ(VFW_E_NO_ACCEPTABLE_TYPES, source->output.Connect(SinkPin(), nullptr));
    const CallLog tried = {"Output.CheckType 1", "Output.CheckType 2"};
    EXPECT_EQ(tried, source->log);
    ExpectUnconnected(source->output);
}

TEST_F(PinBaseTest, TellingFailureOfTheLastTypeListIsReported)
{
    // The peer lists no types of its own; it refuses the connection with a failure
    // that says more than "not this type".
    peer.enumerates = false;
    peer.receiveConnectionResult = failure1;
    peer.allocator = &sinkAllocator;
    source->output.proposals = {AudioType(1), AudioType(2)};
    EXPECT_EQ(failure1, source->output.Connect(&peer, nullptr));
    // Both of the source's types reach the peer's ReceiveConnection, so the first refusal does not
    // end the search. The failure of the last attempt is what Connect returns.
    EXPECT_EQ(2, std::count(peer.calls.begin(), peer.calls.end(), "ReceiveConnection"));
    ExpectUnconnected(source->output);
}

TEST_F(PinBaseTest, ConnectRefusesBadCalls)
{
    MediaTypeRecord type = AudioType(1);
    EXPECT_EQ(E_POINTER, source->output.Connect(nullptr, &type));

    FakePin otherOutput(PINDIR_OUTPUT);
    // An output pin cannot connect to another output pin, and the refused fake must be left
    // holding no reference.
    EXPECT_EQ(VFW_E_INVALID_DIRECTION, source->output.Connect(&otherOutput, &type));
    EXPECT_EQ(0, otherOutput.References());

    ASSERT_EQ(S_OK, source->Pause());
    EXPECT_EQ(VFW_E_NOT_STOPPED, source->output.Connect(SinkPin(), &type));
    ASSERT_EQ(S_OK, source->Stop());

    ASSERT_EQ(S_OK, source->output.Connect(SinkPin(), &type));
    // A second Connect while paused still reports VFW_E_ALREADY_CONNECTED, so the connected check
    // comes before the stopped check.
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, source->output.Connect(SinkPin(), &type));
    ASSERT_EQ(S_OK, source->Pause());
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, source->output.Connect(SinkPin(), &type));
}

TEST_F(PinBaseTest, ReceiveConnectionRefusesBadCalls)
{
    FakePin upstream(PINDIR_OUTPUT);
    FakePin otherInput(PINDIR_INPUT);
    MediaTypeRecord type = AudioType(1);
    // Unlike Connect, ReceiveConnection requires a type, so a null type is rejected with
    // E_POINTER.
    EXPECT_EQ(E_POINTER, sink->input.ReceiveConnection(nullptr, &type));
    EXPECT_EQ(E_POINTER, sink->input.ReceiveConnection(&upstream, nullptr));
    EXPECT_EQ(VFW_E_INVALID_DIRECTION, sink->input.ReceiveConnection(&otherInput, &type));

    ASSERT_EQ(S_OK, sink->Pause());
    EXPECT_EQ(VFW_E_NOT_STOPPED, sink->input.ReceiveConnection(&upstream, &type));
    ASSERT_EQ(S_OK, sink->Stop());

    ASSERT_EQ(S_OK, sink->input.ReceiveConnection(&upstream, &type));
    // While connected, the sink holds exactly one reference on the upstream pin, and Disconnect
    // drops it.
    EXPECT_EQ(1, upstream.References());
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, sink->input.ReceiveConnection(&upstream, &type));
    ASSERT_EQ(S_OK, sink->input.Disconnect());
    EXPECT_EQ(0, upstream.References());
    EXPECT_EQ(0, otherInput.References());
}

TEST_F(PinBaseTest, FailedCompletionOfAReceivedConnectionLeavesThePinUnconnected)
{
    FakePin upstream(PINDIR_OUTPUT);
    // The sink's completion step is made to fail after the type has been accepted. The pin must
    // then undo the connection and return that failure.
    sink->input.completeResult = failure1;
    MediaTypeRecord type = AudioType(1);
    EXPECT_EQ(failure1, sink->input.ReceiveConnection(&upstream, &type));
    ExpectUnconnected(sink->input);
    EXPECT_EQ(0, upstream.References());
    // BreakPeer ran: the allocator was decommitted and given up.
    EXPECT_EQ(1, sinkAllocator.decommits);
    EXPECT_EQ(nullptr, sink->input.Allocator());
}

TEST_F(PinBaseTest, FailedCompletionOfAnOutgoingConnectionDisconnectsThePeer)
{
    // The peer gives no allocator, so the source falls back on its own allocator, whose
    // SetProperties is set to fail. That failure comes after the peer has already accepted the
    // connection.
    peer.getAllocatorResult = failure1;
    FakeAllocator own;
    own.setPropertiesResult = E_OUTOFMEMORY;
    source->output.ownAllocator = &own;
    MediaTypeRecord type = AudioType(1);

    EXPECT_EQ(E_OUTOFMEMORY, source->output.Connect(&peer, &type));
    ExpectUnconnected(source->output);
    const std::vector<std::string> told = {"ReceiveConnection", "GetAllocator", "Disconnect"};
    // The peer accepted the connection, so the source must tell it to Disconnect once its own
    // completion fails. The source must also release its fallback allocator.
    EXPECT_EQ(told, peer.calls);
    EXPECT_EQ(0, own.References());
}

TEST_F(PinBaseTest, PeerRefusingTheConnectionLeavesThePinUnconnected)
{
    peer.receiveConnectionResult = failure1;
    MediaTypeRecord type = AudioType(1);
    EXPECT_EQ(failure1, source->output.Connect(&peer, &type));
    ExpectUnconnected(source->output);
    // A refused connection must leave no peer stored on the output pin.
    EXPECT_EQ(nullptr, source->output.PeerInput());
}

TEST_F(PinBaseTest, DisconnectOnlyWhileStoppedAndOnlyWhenConnected)
{
    // Disconnecting a pin that was never connected answers S_FALSE, not an error.
    EXPECT_EQ(S_FALSE, sink->input.Disconnect());

    MediaTypeRecord type = AudioType(1);
    ASSERT_EQ(S_OK, source->output.Connect(SinkPin(), &type));
    ASSERT_EQ(S_OK, source->Run(0));
    // A running filter refuses to disconnect, and the connection stays until the filter is
    // stopped.
    EXPECT_EQ(VFW_E_NOT_STOPPED, source->output.Disconnect());
    ASSERT_EQ(S_OK, source->Stop());

    EXPECT_EQ(S_OK, source->output.Disconnect());
    ExpectUnconnected(source->output);
    EXPECT_EQ(S_FALSE, source->output.Disconnect());
    // The connection type stays until the next connection.
    EXPECT_EQ(1u, SubtypeNumber(source->output.ConnectionType()));
}

TEST_F(PinBaseTest, DisconnectWhoseAllocatorCannotBeDecommittedKeepsTheConnection)
{
    MediaTypeRecord type = AudioType(1);
    ASSERT_EQ(S_OK, source->output.Connect(SinkPin(), &type));
    sinkAllocator.decommitResult = failure1;
    // If the allocator cannot be decommitted, Disconnect fails with that code and keeps both the
    // peer and the allocator.
    EXPECT_EQ(failure1, source->output.Disconnect());
    EXPECT_TRUE(source->output.IsConnected());
    EXPECT_EQ(static_cast<IMemAllocator*>(&sinkAllocator), source->output.Allocator());
    // Restored so that TearDown's Disconnect succeeds and its reference checks can pass.
    sinkAllocator.decommitResult = S_OK;
}

TEST_F(PinBaseTest, ConnectionMediaTypeOfAnUnconnectedPinIsEmpty)
{
    AM_MEDIA_TYPE type;
    // The type is filled with garbage first, so every field the checks below read must have been
    // written by the pin.
    std::memset(&type, 0xCD, sizeof type);
    EXPECT_EQ(VFW_E_NOT_CONNECTED, sink->input.ConnectionMediaType(&type));
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, type.majortype));
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, type.subtype));
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, type.formattype));
    EXPECT_EQ(TRUE, type.bFixedSizeSamples);
    EXPECT_EQ(FALSE, type.bTemporalCompression);
    EXPECT_EQ(1u, type.lSampleSize);
    EXPECT_EQ(nullptr, type.pUnk);
    EXPECT_EQ(0u, type.cbFormat);
    EXPECT_EQ(nullptr, type.pbFormat);
    // A null out pointer is rejected for both the type and the connected pin.
    EXPECT_EQ(E_POINTER, sink->input.ConnectionMediaType(nullptr));
    EXPECT_EQ(E_POINTER, sink->input.ConnectedTo(nullptr));
}

TEST_F(PinBaseTest, ConnectionMediaTypeIsADeepCopy)
{
    MediaTypeRecord type = AudioType(5);
    ASSERT_EQ(S_OK, source->output.Connect(SinkPin(), &type));
    AM_MEDIA_TYPE copy;
    ASSERT_EQ(S_OK, sink->input.ConnectionMediaType(&copy));
    EXPECT_EQ(5u, SubtypeNumber(copy));
    ASSERT_EQ(18u, copy.cbFormat);
    // The copy's format block has its own storage with the same 18 bytes. It belongs to the
    // caller, which is why ClearContents frees it below.
    EXPECT_NE(sink->input.ConnectionType().pbFormat, copy.pbFormat);
    EXPECT_EQ(0, std::memcmp(type.pbFormat, copy.pbFormat, 18));
    MediaTypeRecord::ClearContents(copy);
}

TEST_F(PinBaseTest, PinInformationNamesTheFilterTheDirectionAndThePin)
{
    PIN_INFO info;
    // QueryPinInfo adds a reference to the filter in pFilter: the fixture's one plus this one make
    // 2, and it is released after the checks.
    ASSERT_EQ(S_OK, sink->input.QueryPinInfo(&info));
    EXPECT_EQ(sink->BaseFilter(), info.pFilter);
    EXPECT_EQ(PINDIR_INPUT, info.dir);
    EXPECT_EQ(std::basic_string<WCHAR>(PLATFORM_WIDE("Input")), info.achName);
    EXPECT_EQ(2u, RefCount(sink->BaseFilter()));
    info.pFilter->Release();

    // Preset to the wrong direction, so the check shows that QueryDirection overwrote it.
    PIN_DIRECTION direction = PINDIR_INPUT;
    EXPECT_EQ(S_OK, source->output.QueryDirection(&direction));
    EXPECT_EQ(PINDIR_OUTPUT, direction);

    LPWSTR id = nullptr;
    ASSERT_EQ(S_OK, source->output.QueryId(&id));
    EXPECT_EQ(std::basic_string<WCHAR>(PLATFORM_WIDE("Output")), id);
    // The id string is handed to the caller, who frees it with CoTaskMemFree.
    CoTaskMemFree(id);

    EXPECT_EQ(E_POINTER, sink->input.QueryPinInfo(nullptr));
    EXPECT_EQ(E_POINTER, sink->input.QueryDirection(nullptr));
    EXPECT_EQ(E_POINTER, sink->input.QueryId(nullptr));
}

// QueryAccept passes S_OK, S_FALSE and other success codes on unchanged, and turns every failure
// into S_FALSE.
TEST_F(PinBaseTest, QueryAcceptTurnsRefusalsIntoSFalseAndPassesSuccessCodesOn)
{
    struct Case {
        HRESULT check;
        HRESULT answer;
    } cases[] = {
        {S_OK, S_OK},
        {S_FALSE, S_FALSE},
        {static_cast<HRESULT>(0x00040001), static_cast<HRESULT>(0x00040001)},
        {E_FAIL, S_FALSE},
        {VFW_E_TYPE_NOT_ACCEPTED, S_FALSE},
    };
    MediaTypeRecord type = AudioType(1);
    // Only subtype 9 is listed, so for type 1 the answer is whatever refusal each case sets.
    sink->input.accepted = {9};
    for (const Case& c : cases) {
        sink->input.refusal = c.check;
        EXPECT_EQ(c.answer, sink->input.QueryAccept(&type)) << std::hex << c.check;
    }
    EXPECT_EQ(E_POINTER, sink->input.QueryAccept(nullptr));
}

TEST_F(PinBaseTest, NewSegmentAndQualitySinkAreRecorded)
{
    // Before any NewSegment, the segment runs from 0 to the largest 64-bit value at rate 1.0.
    EXPECT_EQ(0, sink->input.SegmentStart());
    EXPECT_EQ(0x7FFFFFFFFFFFFFFF, sink->input.SegmentStop());
    EXPECT_EQ(1.0, sink->input.SegmentRate());
    EXPECT_EQ(S_OK, sink->input.NewSegment(10, 20, 0.5));
    EXPECT_EQ(10, sink->input.SegmentStart());
    EXPECT_EQ(20, sink->input.SegmentStop());
    EXPECT_EQ(0.5, sink->input.SegmentRate());

    // SetSink takes the output pin object itself as an IQualityControl.
    EXPECT_EQ(S_OK, sink->input.SetSink(&source->output));
    EXPECT_EQ(static_cast<IQualityControl*>(&source->output), sink->input.QualitySink());
    EXPECT_EQ(1u, RefCount(source->BaseFilter()));  // not counted
}

TEST_F(PinBaseTest, QualityNoticesAndCallsAPinDoesNotTake)
{
    Quality quality = {Famine, 1000, 0, 0};
    // An input pin accepts a quality notice that names a sender and rejects one with a null
    // sender. An output pin does not implement Notify.
    EXPECT_EQ(S_OK, sink->input.Notify(source->BaseFilter(), quality));
    EXPECT_EQ(E_POINTER, sink->input.Notify(nullptr, quality));
    EXPECT_EQ(E_NOTIMPL, source->output.Notify(sink->BaseFilter(), quality));

    EXPECT_EQ(E_NOTIMPL, sink->input.QueryInternalConnections(nullptr, nullptr));
    // The stream calls EndOfStream, BeginFlush and EndFlush answer E_UNEXPECTED on an output pin.
    EXPECT_EQ(E_UNEXPECTED, source->output.EndOfStream());
    EXPECT_EQ(E_UNEXPECTED, source->output.BeginFlush());
    EXPECT_EQ(E_UNEXPECTED, source->output.EndFlush());
}

}  // namespace
