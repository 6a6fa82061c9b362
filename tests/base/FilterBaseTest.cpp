// The generic filter: interfaces and aggregation, state changes passed to the connected
// pins, the clock, graph membership, FindPin, QueryFilterInfo and setup without a description.
#include "base/FilterBase.h"

#include "support/ComTesting.h"
#include "support/FakeAllocator.h"
#include "support/FakeFilterGraph.h"
#include "support/FakeOuterUnknown.h"
#include "support/FakePin.h"
#include "support/FakeReferenceClock.h"
#include "support/TestFilterFixture.h"

#include <atomic>
#include <string>
#include <thread>

using namespace corvane;

namespace {

// Two distinct failure codes, so a test can tell which pin's failure a call returned.
constexpr HRESULT failure1 = static_cast<HRESULT>(0x80040A01u);
constexpr HRESULT failure2 = static_cast<HRESULT>(0x80040A02u);

// The fixture's filter has an input and an output pin. Its own Pause and the pins' state calls are
// recorded in filter->log.
class FilterBaseTest : public TestFilterFixture {
protected:
    void TearDown() override
    {
        // The fixture's teardown runs first, and only after it are the peers' counts expected back
        // at zero.
        TestFilterFixture::TearDown();
        // Every reference the filter took on its peers was given back.
        EXPECT_EQ(0, upstream.References());
        EXPECT_EQ(0, downstream.References());
        EXPECT_EQ(0, allocator.References());
        EXPECT_EQ(0, upstreamAllocator.References());
    }

    // Connects both pins of the filter to fake peers, so that they take part in state changes.
    void ConnectBothPins()
    {
        MediaTypeRecord type = AudioType(1);
        // The input takes a connection from the upstream fake output pin and is handed an
        // allocator. The output then connects to the downstream fake, whose allocator is set
        // first.
        ASSERT_EQ(S_OK, filter->input.ReceiveConnection(&upstream, &type));
        ASSERT_EQ(S_OK, filter->input.NotifyAllocator(&upstreamAllocator, FALSE));
        downstream.allocator = &allocator;
        ASSERT_EQ(S_OK, filter->output.Connect(&downstream, &type));
        // Clearing drops anything connecting logged, so the tests compare only state-change calls.
        filter->log.clear();
    }

    FILTER_STATE State()
    {
        // Preset to Running, so a GetState that wrote nothing would not pass as Stopped.
        FILTER_STATE state = State_Running;
        EXPECT_EQ(S_OK, filter->GetState(0, &state));
        return state;
    }

    FakePin upstream{PINDIR_OUTPUT};
    FakePin downstream{PINDIR_INPUT};
    FakeAllocator allocator;
    FakeAllocator upstreamAllocator;
};

TEST_F(FilterBaseTest, AnswersTheFilterInterfacesOnly)
{
    // IPin and IMemInputPin belong to the pins and IReferenceClock to a clock, so the filter
    // refuses them. A final count of 1 shows each successful query was released.
    CheckInterface(filter->BaseFilter(), IID_IUnknown, true);
    CheckInterface(filter->BaseFilter(), IID_IBaseFilter, true);
    CheckInterface(filter->BaseFilter(), IID_IMediaFilter, true);
    CheckInterface(filter->BaseFilter(), IID_IPersist, true);
    CheckInterface(filter->BaseFilter(), IID_IAMovieSetup, true);
    CheckInterface(filter->BaseFilter(), IID_IPin, false);
    CheckInterface(filter->BaseFilter(), IID_IMemInputPin, false);
    CheckInterface(filter->BaseFilter(), IID_IReferenceClock, false);
    EXPECT_EQ(1u, RefCount(filter->BaseFilter()));
}

TEST_F(FilterBaseTest, EveryInterfaceAnswersForTheSameObject)
{
    IUnknown* identity = QueryAs<IUnknown>(filter->BaseFilter(), IID_IUnknown);
    auto* setup = QueryAs<IAMovieSetup>(filter->BaseFilter(), IID_IAMovieSetup);
    ASSERT_NE(nullptr, setup);
    IUnknown* fromSetup = QueryAs<IUnknown>(setup, IID_IUnknown);
    EXPECT_EQ(identity, fromSetup);
    // 1 + identity + setup + fromSetup = 4, all on one object's count.
    EXPECT_EQ(4u, RefCount(identity));
    fromSetup->Release();
    setup->Release();
    identity->Release();
}

TEST_F(FilterBaseTest, AggregatedFilterCountsOnItsOuterObject)
{
    FakeOuterUnknown outer;
    // Aggregated, so the filter's IUnknown methods count on outer.
    auto* inner = new TestFilter(&outer);
    inner->NonDelegatingAddRef();
    outer.inner = inner->NonDelegatingUnknown();

    auto* base = QueryAs<IBaseFilter>(&outer, IID_IBaseFilter);
    ASSERT_NE(nullptr, base);
    // outer starts at 1, and the forwarded AddRef makes 2.
    EXPECT_EQ(2u, outer.references);
    IUnknown* identity = QueryAs<IUnknown>(base, IID_IUnknown);
    EXPECT_EQ(static_cast<IUnknown*>(&outer), identity);
    identity->Release();
    // The pins count on the filter's controlling unknown too.
    inner->input.AddRef();
    EXPECT_EQ(3u, outer.references);
    inner->input.Release();
    base->Release();
    EXPECT_EQ(1u, outer.references);

    // The outer's reference on the inner count is the last one, so releasing it deletes the
    // filter.
    EXPECT_EQ(0u, inner->NonDelegatingRelease());
}

TEST_F(FilterBaseTest, GetStateReportsStoppedAfterConstructionAndRefusesANullPointer)
{
    EXPECT_EQ(State_Stopped, State());
    EXPECT_EQ(E_POINTER, filter->GetState(0, nullptr));
}

TEST_F(FilterBaseTest, RunFromStoppedActivatesThroughTheFiltersOwnPauseBeforeRunning)
{
    ConnectBothPins();
    // From Stopped, Run first calls the filter's own Pause, which activates the connected pins
    // input then output. It then tells each pin to run from the start time. The downstream
    // allocator is committed once across all of it.
    EXPECT_EQ(S_OK, filter->Run(5000));
    EXPECT_EQ(State_Running, State());
    EXPECT_EQ(5000, filter->StartTime());
    const CallLog expected = {"Filter.Pause", "Input.Activate", "Output.Activate", "Input.RunFrom 5000",
                              "Output.RunFrom 5000"};
    EXPECT_EQ(expected, filter->log);
    EXPECT_EQ(1, allocator.commits);
}

TEST_F(FilterBaseTest, RunOnARunningFilterOnlyReplacesTheStartTime)
{
    ConnectBothPins();
    ASSERT_EQ(S_OK, filter->Run(5000));
    filter->log.clear();
    // Already running: no pin is told anything, and only the stored start time moves from 5000 to
    // 9000.
    EXPECT_EQ(S_OK, filter->Run(9000));
    EXPECT_EQ(CallLog{}, filter->log);
    EXPECT_EQ(9000, filter->StartTime());
}

TEST_F(FilterBaseTest, RunFromPausedTellsThePinsToRunWithoutActivatingThemAgain)
{
    ConnectBothPins();
    ASSERT_EQ(S_OK, filter->Pause());
    filter->log.clear();
    // Paused pins are already active, so only RunFrom is passed on.
    EXPECT_EQ(S_OK, filter->Run(7));
    const CallLog expected = {"Input.RunFrom 7", "Output.RunFrom 7"};
    EXPECT_EQ(expected, filter->log);
}

TEST_F(FilterBaseTest, UnconnectedPinsTakeNoPartInStateChanges)
{
    // With nothing connected, no pin is activated, run or deactivated. Only Run's call to the
    // filter's Pause is logged.
    EXPECT_EQ(S_OK, filter->Run(0));
    EXPECT_EQ(S_OK, filter->Stop());
    const CallLog expected = {"Filter.Pause"};
    EXPECT_EQ(expected, filter->log);
}

TEST_F(FilterBaseTest, StopDeactivatesEveryPinAndReturnsTheFirstFailure)
{
    ConnectBothPins();
    ASSERT_EQ(S_OK, filter->Pause());
    // Both pins fail to deactivate. Stop still reaches both, returns the input's failure because
    // it came first, and leaves the filter stopped.
    filter->input.deactivateResult = failure1;
    filter->output.deactivateResult = failure2;
    filter->log.clear();

    EXPECT_EQ(failure1, filter->Stop());
    const CallLog expected = {"Input.Deactivate", "Output.Deactivate"};
    EXPECT_EQ(expected, filter->log);
    EXPECT_EQ(State_Stopped, State());
}

TEST_F(FilterBaseTest, StopOnAStoppedFilterTellsThePinsNothing)
{
    ConnectBothPins();
    // Already stopped, so no pin is deactivated.
    EXPECT_EQ(S_OK, filter->Stop());
    EXPECT_EQ(CallLog{}, filter->log);
}

TEST_F(FilterBaseTest, PauseFailureLeavesTheFilterStoppedAndEarlierPinsActive)
{
    ConnectBothPins();
    // The output fails after the input succeeded. The failure is returned and the filter stays
    // stopped, but the input is not deactivated: there is no Input.Deactivate in the log.
    filter->output.activateResult = failure1;
    EXPECT_EQ(failure1, filter->Pause());
    EXPECT_EQ(State_Stopped, State());
    const CallLog expected = {"Filter.Pause", "Input.Activate", "Output.Activate"};
    EXPECT_EQ(expected, filter->log);
}

TEST_F(FilterBaseTest, FirstActivateFailureStopsTheWalk)
{
    ConnectBothPins();
    // A failing input ends the walk before the output is tried.
    filter->input.activateResult = failure1;
    EXPECT_EQ(failure1, filter->Pause());
    const CallLog expected = {"Filter.Pause", "Input.Activate"};
    EXPECT_EQ(expected, filter->log);
}

TEST_F(FilterBaseTest, RunWhosePauseFailsStaysStopped)
{
    ConnectBothPins();
    filter->input.activateResult = failure1;
    // Run's own Pause fails, so Run returns before any RunFrom and the state stays Stopped.
    EXPECT_EQ(failure1, filter->Run(0));
    EXPECT_EQ(State_Stopped, State());
}

TEST_F(FilterBaseTest, RunWhosePinFailsToRunIsLeftPaused)
{
    ConnectBothPins();
    // Pause succeeded, then the input's RunFrom failed. The filter is left Paused and the output's
    // RunFrom is never called.
    filter->input.runResult = failure1;
    EXPECT_EQ(failure1, filter->Run(0));
    EXPECT_EQ(State_Paused, State());
    const CallLog expected = {"Filter.Pause", "Input.Activate", "Output.Activate", "Input.RunFrom 0"};
    EXPECT_EQ(expected, filter->log);
}

TEST_F(FilterBaseTest, PauseFromRunningOnlyChangesTheState)
{
    ConnectBothPins();
    ASSERT_EQ(S_OK, filter->Run(0));
    filter->log.clear();
    // Running to Paused only changes the state; the pins stay active and are told nothing.
    EXPECT_EQ(S_OK, filter->Pause());
    EXPECT_EQ(State_Paused, State());
    const CallLog expected = {"Filter.Pause"};
    EXPECT_EQ(expected, filter->log);
}

TEST_F(FilterBaseTest, SyncSourceIsCountedAndTheOldOneReleased)
{
    FakeReferenceClock first, second;
    // SetSyncSource counts the new clock, and GetSyncSource hands out one more counted reference.
    EXPECT_EQ(S_OK, filter->SetSyncSource(&first));
    EXPECT_EQ(1, first.References());

    IReferenceClock* current = nullptr;
    EXPECT_EQ(S_OK, filter->GetSyncSource(&current));
    EXPECT_EQ(&first, current);
    EXPECT_EQ(2, first.References());
    current->Release();

    // Replacing the clock releases the old one.
    EXPECT_EQ(S_OK, filter->SetSyncSource(&second));
    EXPECT_EQ(0, first.References());
    EXPECT_EQ(1, second.References());

    // Setting null releases the current clock. GetSyncSource then writes null over a non-null
    // value.
    EXPECT_EQ(S_OK, filter->SetSyncSource(nullptr));
    EXPECT_EQ(0, second.References());
    current = &first;
    EXPECT_EQ(S_OK, filter->GetSyncSource(&current));
    EXPECT_EQ(nullptr, current);
    EXPECT_EQ(E_POINTER, filter->GetSyncSource(nullptr));
}

TEST_F(FilterBaseTest, FilterReleasesItsClockWhenDestroyed)
{
    FakeReferenceClock clock;
    // A filter of its own, so its destruction can be watched inside the test.
    TestFilter* other = TestFilter::New();
    other->SetSyncSource(&clock);
    EXPECT_EQ(1, clock.References());
    other->Release();
    EXPECT_EQ(0, clock.References());
}

TEST_F(FilterBaseTest, CurrentStreamTimeIsTheClockTimeSinceTheStart)
{
    REFERENCE_TIME time = -1;
    // Without a clock there is no stream time.
    EXPECT_EQ(VFW_E_NO_CLOCK, filter->CurrentStreamTime(&time));

    FakeReferenceClock clock;
    clock.time = 50000;
    filter->SetSyncSource(&clock);
    // The start time given to Run is subtracted from the clock time: 50,000 - 20,000 = 30,000.
    filter->Run(20000);
    EXPECT_EQ(S_OK, filter->CurrentStreamTime(&time));
    EXPECT_EQ(50000 - 20000, time);

    // A clock failure is passed back unchanged.
    clock.getTimeResult = failure1;
    EXPECT_EQ(failure1, filter->CurrentStreamTime(&time));
    // Released because the clock lives on the stack and the fixture's filter outlives this test
    // body.
    filter->SetSyncSource(nullptr);
}

TEST_F(FilterBaseTest, FindPinComparesWholeNamesCaseSensitively)
{
    struct Case {
        const WCHAR* id;
        HRESULT result;
        PinBase* pin;
    } cases[] = {
        {PLATFORM_WIDE("Input"), S_OK, &filter->input},      {PLATFORM_WIDE("Output"), S_OK, &filter->output},
        {PLATFORM_WIDE("input"), VFW_E_NOT_FOUND, nullptr},  {PLATFORM_WIDE("Inpu"), VFW_E_NOT_FOUND, nullptr},
        {PLATFORM_WIDE("Input "), VFW_E_NOT_FOUND, nullptr}, {PLATFORM_WIDE(""), VFW_E_NOT_FOUND, nullptr},
    };
    // Only the exact names Input and Output succeed. Different case, a prefix, a trailing space
    // and the empty string fail with VFW_E_NOT_FOUND, and the out pointer is set to null.
    for (const Case& c : cases) {
        IPin* pin = reinterpret_cast<IPin*>(&upstream);  // any non-null value, to see it overwritten
        EXPECT_EQ(c.result, filter->FindPin(c.id, &pin));
        EXPECT_EQ(c.pin != nullptr ? c.pin->PinInterface() : nullptr, pin);
        if (pin != nullptr) {
            // The found pin's reference counts on the filter: 1 + 1.
            EXPECT_EQ(2u, RefCount(filter->BaseFilter()));  // the pin counts on the filter
            pin->Release();
        }
    }
    EXPECT_EQ(E_POINTER, filter->FindPin(PLATFORM_WIDE("Input"), nullptr));
    IPin* pin = nullptr;
    // A null id fails with E_POINTER and still clears the out pointer.
    EXPECT_EQ(E_POINTER, filter->FindPin(nullptr, &pin));
    EXPECT_EQ(nullptr, pin);
}

TEST_F(FilterBaseTest, QueryFilterInfoWithoutAGraphGivesAnEmptyNameAndNoGraph)
{
    FILTER_INFO info;
    // Both fields are prefilled with non-zero values to see them overwritten.
    info.achName[0] = 'x';
    info.pGraph = reinterpret_cast<IFilterGraph*>(&upstream);
    EXPECT_EQ(S_OK, filter->QueryFilterInfo(&info));
    EXPECT_EQ(0, info.achName[0]);
    EXPECT_EQ(nullptr, info.pGraph);
    EXPECT_EQ(E_POINTER, filter->QueryFilterInfo(nullptr));
}

TEST_F(FilterBaseTest, QueryFilterInfoTruncatesALongNameTo127Characters)
{
    FakeFilterGraph graph;
    std::basic_string<WCHAR> name;
    // 200 characters of a to z repeated. Only the first 127 fit, and the 128th slot holds the
    // terminator.
    for (int i = 0; i < 200; ++i) name.push_back(static_cast<WCHAR>('a' + i % 26));
    EXPECT_EQ(S_OK, filter->JoinFilterGraph(&graph, name.c_str()));
    EXPECT_EQ(0, graph.References());  // the graph owns the filter, not the other way round

    FILTER_INFO info;
    EXPECT_EQ(S_OK, filter->QueryFilterInfo(&info));
    EXPECT_EQ(name.substr(0, 127), std::basic_string<WCHAR>(info.achName));
    EXPECT_EQ(0, info.achName[127]);
    EXPECT_EQ(static_cast<IFilterGraph*>(&graph), info.pGraph);
    // QueryFilterInfo hands out a counted graph pointer, which the caller must release.
    EXPECT_EQ(1, graph.References());
    info.pGraph->Release();
}

TEST_F(FilterBaseTest, JoinFilterGraphKeepsTheGraphsEventSinkUncounted)
{
    FakeFilterGraph graph;
    // Joining keeps the graph without counting it and takes up the sink that graph.Sink() reports.
    EXPECT_EQ(S_OK, filter->JoinFilterGraph(&graph, PLATFORM_WIDE("Corvane")));
    EXPECT_EQ(static_cast<IFilterGraph*>(&graph), filter->Graph());
    EXPECT_EQ(graph.Sink(), filter->EventSink());
    EXPECT_EQ(0, graph.References());

    FakeFilterGraph silentGraph(false);
    // This graph leaves the filter with no event sink, and the null name gives an empty name.
    EXPECT_EQ(S_OK, filter->JoinFilterGraph(&silentGraph, nullptr));
    EXPECT_EQ(nullptr, filter->EventSink());
    FILTER_INFO info;
    EXPECT_EQ(S_OK, filter->QueryFilterInfo(&info));
    EXPECT_EQ(0, info.achName[0]);
    info.pGraph->Release();

    // Leaving with a null graph clears both the graph and the sink.
    EXPECT_EQ(S_OK, filter->JoinFilterGraph(nullptr, nullptr));
    EXPECT_EQ(nullptr, filter->Graph());
    EXPECT_EQ(nullptr, filter->EventSink());
}

TEST_F(FilterBaseTest, QueryVendorInfoIsNotImplemented)
{
    LPWSTR vendor = nullptr;
    EXPECT_EQ(E_NOTIMPL, filter->QueryVendorInfo(&vendor));
}

TEST_F(FilterBaseTest, SetupWithoutARegistrationDescriptionDoesNothing)
{
    // S_FALSE for both, since there is nothing to register without a description.
    EXPECT_EQ(S_FALSE, filter->Register());
    EXPECT_EQ(S_FALSE, filter->Unregister());
}

TEST_F(FilterBaseTest, PinsCountOnTheFilter)
{
    // Pin AddRefs count on the filter: 1 -> 2 -> 3.
    EXPECT_EQ(2u, filter->input.AddRef());
    EXPECT_EQ(3u, filter->output.PinInterface()->AddRef());
    EXPECT_EQ(3u, RefCount(filter->BaseFilter()));
    EXPECT_EQ(2u, filter->input.Release());
    EXPECT_EQ(1u, filter->output.PinInterface()->Release());
}

TEST_F(FilterBaseTest, FilterInfoCanBeReadWhileTheFilterJoinsAndLeavesGraphs)
{
    // Joining replaces the name that a concurrent QueryFilterInfo copies; built with
    // ThreadSanitizer, this reports any access to them that is not guarded.
    FakeFilterGraph graph;
    std::atomic<bool> done{false};
    // Reads continuously while the main thread alternates between joining, with a long name or
    // with null, and leaving.
    std::thread reader([&] {
        while (!done) {
            FILTER_INFO info;
            if (SUCCEEDED(filter->QueryFilterInfo(&info)) && info.pGraph != nullptr) info.pGraph->Release();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        filter->JoinFilterGraph(&graph, i % 2 == 0 ? PLATFORM_WIDE("a rather long name for a filter") : nullptr);
        filter->JoinFilterGraph(nullptr, nullptr);
    }
    done = true;
    reader.join();
    // Every graph pointer the reader got was released, and joining takes none.
    EXPECT_EQ(0, graph.References());
}

}  // namespace
