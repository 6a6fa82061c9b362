// The seeking pass-through: created aggregated, given an input pin, it answers
// IMediaSeeking and IMediaPosition by calling the pin connected upstream of it.
#include "platform/dshow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <objbase.h>
// On Windows the mocked methods also need the COM calling convention, which gmock's Calltype spec
// supplies; elsewhere override alone is enough.
#define BRIVO_COM_MOCK (override, Calltype(STDMETHODCALLTYPE))
#else
#include "posix/BuiltinClasses.h"
#define BRIVO_COM_MOCK (override)
#endif

namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::Return;
using ::testing::SetArgPointee;

// A pin whose peer is set by the test; only ConnectedTo and the IUnknown methods matter.
class MockPin : public IPin {
public:
    // peer is read when ConnectedTo is called, so a test can change it between calls; a caller
    // gets it with a reference added, or null and VFW_E_NOT_CONNECTED when none is set.
    MockPin()
    {
        ON_CALL(*this, ConnectedTo(_)).WillByDefault([this](IPin** pin) {
            *pin = peer;
            if (peer == nullptr) return VFW_E_NOT_CONNECTED;
            peer->AddRef();
            return S_OK;
        });
        // AnyNumber allows any count of ConnectedTo calls and keeps gmock from warning about them.
        EXPECT_CALL(*this, ConnectedTo(_)).Times(::testing::AnyNumber());
    }

    // Answers IUnknown and IPin only and adds a reference on success; anything else gives null and
    // E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IPin)) {
            *out = static_cast<IPin*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // The count is a plain field that tests read directly; Release never deletes, as every pin is
    // owned by the test.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }

    MOCK_METHOD(HRESULT, Connect, (IPin*, const AM_MEDIA_TYPE*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, ReceiveConnection, (IPin*, const AM_MEDIA_TYPE*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, Disconnect, (), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, ConnectedTo, (IPin**), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, ConnectionMediaType, (AM_MEDIA_TYPE*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, QueryPinInfo, (PIN_INFO*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, QueryDirection, (PIN_DIRECTION*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, QueryId, (LPWSTR*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, QueryAccept, (const AM_MEDIA_TYPE*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, EnumMediaTypes, (IEnumMediaTypes**), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, QueryInternalConnections, (IPin**, ULONG*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, EndOfStream, (), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, BeginFlush, (), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, EndFlush, (), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, NewSegment, (REFERENCE_TIME, REFERENCE_TIME, double), BRIVO_COM_MOCK);

    IPin* peer = nullptr;
    // Starts at 1 for the test's own hold, so a value above 1 after a call means a reference was
    // not given back.
    LONG references = 1;
};

// An upstream output pin that can seek: IPin from MockPin, plus IMediaSeeking and
// IMediaPosition (the IDispatch part of the latter is never called).
class SeekingPin : public MockPin, public IMediaSeeking, public IMediaPosition {
public:
    // The two seeking interfaces are answered here and counted on MockPin's count; any other iid
    // goes to MockPin's answer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        if (IsEqualGUID(iid, IID_IMediaSeeking)) *out = static_cast<IMediaSeeking*>(this);
        if (IsEqualGUID(iid, IID_IMediaPosition)) *out = static_cast<IMediaPosition*>(this);
        if (*out == nullptr) return MockPin::QueryInterface(iid, out);
        MockPin::AddRef();
        return S_OK;
    }
    // AddRef and Release through every base reach MockPin's, so IPin, IMediaSeeking and
    // IMediaPosition share one count.
    ULONG STDMETHODCALLTYPE AddRef() override { return MockPin::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return MockPin::Release(); }

    MOCK_METHOD(HRESULT, GetCapabilities, (DWORD*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, CheckCapabilities, (DWORD*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, IsFormatSupported, (const GUID*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, QueryPreferredFormat, (GUID*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, GetTimeFormat, (GUID*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, IsUsingTimeFormat, (const GUID*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, SetTimeFormat, (const GUID*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, GetDuration, (LONGLONG*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, GetStopPosition, (LONGLONG*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, GetCurrentPosition, (LONGLONG*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, ConvertTimeFormat, (LONGLONG*, const GUID*, LONGLONG, const GUID*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, SetPositions, (LONGLONG*, DWORD, LONGLONG*, DWORD), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, GetPositions, (LONGLONG*, LONGLONG*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, GetAvailable, (LONGLONG*, LONGLONG*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, SetRate, (double), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, GetRate, (double*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, GetPreroll, (LONGLONG*), BRIVO_COM_MOCK);

    MOCK_METHOD(HRESULT, GetTypeInfoCount, (UINT*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, GetTypeInfo, (UINT, LCID, ITypeInfo**), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, GetIDsOfNames, (REFIID, LPOLESTR*, UINT, LCID, DISPID*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, Invoke, (DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*),
                BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, get_Duration, (REFTIME*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, put_CurrentPosition, (REFTIME), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, get_CurrentPosition, (REFTIME*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, get_StopTime, (REFTIME*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, put_StopTime, (REFTIME), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, get_PrerollTime, (REFTIME*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, put_PrerollTime, (REFTIME), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, put_Rate, (double), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, get_Rate, (double*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, CanSeekForward, (LONG*), BRIVO_COM_MOCK);
    MOCK_METHOD(HRESULT, CanSeekBackward, (LONG*), BRIVO_COM_MOCK);
};

// The object the pass-through is aggregated into, standing for a filter's output pin.
class Outer : public IUnknown {
public:
    // Only IUnknown is answered by the outer object itself; every other iid goes to the
    // pass-through's own IUnknown, whose interfaces count on this object.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (IsEqualGUID(iid, IID_IUnknown)) {
            *out = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner != nullptr ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }

    // Set by SetUp to the pass-through's own IUnknown; TearDown releases it.
    IUnknown* inner = nullptr;
    LONG references = 1;
};

// Both builds pass outer, so the object is made aggregated, and COM aggregation requires asking
// for IID_IUnknown.
HRESULT CreatePassThru(IUnknown* outer, REFIID iid, void** out)
{
#ifdef _WIN32
    return CoCreateInstance(CLSID_SeekingPassThru, outer, CLSCTX_INPROC_SERVER, iid, out);
#else
    return CreateBuiltinObject(CLSID_SeekingPassThru, outer, iid, out);
#endif
}

class SeekingPassThruTest : public ::testing::Test {
protected:
    // SetUp does not call Init, so tests of the uninitialised object can use it as made.
    void SetUp() override
    {
#ifdef _WIN32
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
#endif
        ASSERT_EQ(S_OK, CreatePassThru(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)));
        ASSERT_NE(nullptr, outer.inner);
        // From here on, upstream is what input's ConnectedTo returns.
        input.peer = &upstream;
    }

    void TearDown() override
    {
        if (outer.inner != nullptr) {
            // The single reference SetUp got on the pass-through's own IUnknown is released, and 0
            // shows nothing else holds the object.
            EXPECT_EQ(0u, outer.inner->Release());
        }
#ifdef _WIN32
        CoUninitialize();
#endif
    }

    // The pass-through's interface I, counted on the outer object; released by the caller through it.
    template <typename I>
    I* Get(REFIID iid)
    {
        void* out = nullptr;
        // A failed query leaves null along with a failed expectation, so callers check the pointer
        // where it is used.
        EXPECT_EQ(S_OK, outer.QueryInterface(iid, &out));
        return static_cast<I*>(out);
    }

    // Initialised on input, whose peer is upstream.
    IMediaSeeking* InitialisedSeeking()
    {
        // ISeekingPassThru is needed only for Init and is released at once; the seeking interface
        // is then queried anew, so the caller holds one reference.
        ISeekingPassThru* passThru = Get<ISeekingPassThru>(IID_ISeekingPassThru);
        EXPECT_EQ(S_OK, passThru->Init(FALSE, &input));
        passThru->Release();
        return Get<IMediaSeeking>(IID_IMediaSeeking);
    }

    Outer outer;
    MockPin input;
    SeekingPin upstream;
};

TEST_F(SeekingPassThruTest, SeekingCallsReachTheUpstreamPinWithTheirArgumentsAndResults)
{
    IMediaSeeking* seeking = InitialisedSeeking();
    ASSERT_NE(nullptr, seeking);

    EXPECT_CALL(upstream, GetDuration(_)).WillOnce(DoAll(SetArgPointee<0>(123456789), Return(S_OK)));
    LONGLONG duration = 0;
    EXPECT_EQ(S_OK, seeking->GetDuration(&duration));
    EXPECT_EQ(123456789, duration);

    LONGLONG current = 10000000, stop = 20000000;
    // The matcher compares pointers, so the pass-through must pass the caller's own variables
    // upstream rather than copies of them.
    EXPECT_CALL(upstream, SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_NoPositioning))
        .WillOnce(Return(S_OK));
    EXPECT_EQ(S_OK, seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_NoPositioning));

    EXPECT_CALL(upstream, GetCapabilities(_))
        .WillOnce(DoAll(SetArgPointee<0>(DWORD{AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration}), Return(S_OK)));
    DWORD capabilities = 0;
    EXPECT_EQ(S_OK, seeking->GetCapabilities(&capabilities));
    EXPECT_EQ(DWORD{AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration}, capabilities);

    // Failures come back unchanged.
    EXPECT_CALL(upstream, SetRate(2.0)).WillOnce(Return(E_INVALIDARG));
    EXPECT_EQ(E_INVALIDARG, seeking->SetRate(2.0));

    // The null target format must reach upstream as null.
    EXPECT_CALL(upstream, ConvertTimeFormat(_, &TIME_FORMAT_MEDIA_TIME, 44100, nullptr))
        .WillOnce(DoAll(SetArgPointee<0>(LONGLONG{10000000}), Return(S_OK)));
    LONGLONG converted = 0;
    EXPECT_EQ(S_OK, seeking->ConvertTimeFormat(&converted, &TIME_FORMAT_MEDIA_TIME, 44100, nullptr));
    EXPECT_EQ(10000000, converted);

    seeking->Release();
}

TEST_F(SeekingPassThruTest, PositionCallsReachTheUpstreamPinsIMediaPosition)
{
    InitialisedSeeking()->Release();
    // Init has already been done through the seeking interface, so IMediaPosition uses the same
    // input pin.
    IMediaPosition* position = Get<IMediaPosition>(IID_IMediaPosition);
    ASSERT_NE(nullptr, position);

    EXPECT_CALL(upstream, get_Duration(_)).WillOnce(DoAll(SetArgPointee<0>(REFTIME{12.5}), Return(S_OK)));
    REFTIME length = 0;
    EXPECT_EQ(S_OK, position->get_Duration(&length));
    EXPECT_EQ(12.5, length);

    EXPECT_CALL(upstream, put_CurrentPosition(3.0)).WillOnce(Return(S_OK));
    EXPECT_EQ(S_OK, position->put_CurrentPosition(3.0));

    position->Release();
}

TEST_F(SeekingPassThruTest, CallsFollowTheInputPinToItsCurrentPeer)
{
    IMediaSeeking* seeking = InitialisedSeeking();
    SeekingPin other;
    // Changing the peer after Init shows the pass-through asks the input pin for its peer on each
    // call instead of keeping the first one.
    input.peer = &other;
    EXPECT_CALL(upstream, GetDuration(_)).Times(0);
    EXPECT_CALL(other, GetDuration(_)).WillOnce(DoAll(SetArgPointee<0>(LONGLONG{42}), Return(S_OK)));
    LONGLONG duration = 0;
    EXPECT_EQ(S_OK, seeking->GetDuration(&duration));
    EXPECT_EQ(42, duration);
    seeking->Release();
}

TEST_F(SeekingPassThruTest, AggregatedItCountsOnTheOuterObjectAndLeavesTheInputPinUncounted)
{
    const LONG outerBefore = outer.references;
    IMediaSeeking* seeking = InitialisedSeeking();
    // Example: one query adds 1 to the outer count, AddRef makes it 2, and two Releases bring it
    // back to where it started.
    EXPECT_EQ(outerBefore + 1, outer.references);
    seeking->AddRef();
    EXPECT_EQ(outerBefore + 2, outer.references);
    seeking->Release();
    seeking->Release();
    EXPECT_EQ(outerBefore, outer.references);

    EXPECT_EQ(1, input.references) << "the input pin belongs to the outer object's filter";
    EXPECT_EQ(1, upstream.references) << "the upstream pin is counted only during a call";
}

#ifndef _WIN32
// Both a missing peer and a peer without IMediaSeeking give E_NOTIMPL; cannotSeek's count staying
// at 1 shows the reference from ConnectedTo was given back.
TEST_F(SeekingPassThruTest, WithoutASeekingPeerCallsFailWithNotImplemented)
{
    IMediaSeeking* seeking = InitialisedSeeking();
    LONGLONG duration = 0;

    input.peer = nullptr;
    EXPECT_EQ(E_NOTIMPL, seeking->GetDuration(&duration));

    MockPin cannotSeek;
    input.peer = &cannotSeek;
    EXPECT_EQ(E_NOTIMPL, seeking->GetDuration(&duration));
    EXPECT_EQ(1, cannotSeek.references);

    seeking->Release();
}

// Calls before Init give E_UNEXPECTED; Init refuses a null pin with E_POINTER, takes the first
// pin, and refuses any later one with E_UNEXPECTED while keeping the first.
TEST_F(SeekingPassThruTest, CallsBeforeInitFailAndInitAcceptsOnePinOnce)
{
    IMediaSeeking* seeking = Get<IMediaSeeking>(IID_IMediaSeeking);
    LONGLONG duration = 0;
    EXPECT_EQ(E_UNEXPECTED, seeking->GetDuration(&duration));

    ISeekingPassThru* passThru = Get<ISeekingPassThru>(IID_ISeekingPassThru);
    EXPECT_EQ(E_POINTER, passThru->Init(FALSE, nullptr));
    EXPECT_EQ(S_OK, passThru->Init(FALSE, &input));
    MockPin second;
    EXPECT_EQ(E_UNEXPECTED, passThru->Init(FALSE, &second));
    passThru->Release();

    // Returning S_OK without setting a duration is enough, since only which pin receives the call
    // is checked.
    EXPECT_CALL(upstream, GetDuration(_)).WillOnce(Return(S_OK));
    EXPECT_EQ(S_OK, seeking->GetDuration(&duration)) << "still the first pin's peer";
    seeking->Release();
}

TEST_F(SeekingPassThruTest, TheDispatchPartHasNoTypeInformation)
{
    IMediaPosition* position = Get<IMediaPosition>(IID_IMediaPosition);
    // count starts at 7, so a 0 afterwards can only come from GetTypeInfoCount.
    UINT count = 7;
    EXPECT_EQ(S_OK, position->GetTypeInfoCount(&count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(E_NOTIMPL, position->Invoke(0, IID_IUnknown, 0, 0, nullptr, nullptr, nullptr, nullptr));
    position->Release();
}
#endif

}  // namespace
