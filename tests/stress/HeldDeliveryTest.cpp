// A downstream pin that keeps a delivered sample while it is paused, as a renderer does:
// while the streaming thread waits inside the delivery, the host's state changes,
// queries, flushes and settings calls on the filter still return. Every wait is bounded,
// so that a filter that deadlocks fails the test instead of hanging it.
#include "plugin/CrossFeedFilter.h"
#include "base/MemoryStream.h"
#include "platform/dshow.h"
#include "support/CrossFeedChain.h"
#include "support/StreamingTest.h"
#include "support/WaveTypes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace corvane;

namespace {

// Long enough for any machine to return from a call that takes no wait of its own.
constexpr auto bound = std::chrono::seconds(20);

// Runs call on a thread of its own and waits for it, for at most the bound.
class BoundedCall {
public:
    explicit BoundedCall(std::function<HRESULT()> call)
        : task(std::move(call)), result(task.get_future()), thread(std::move(task))
    {
    }
    ~BoundedCall() { thread.join(); }

    bool Returned() { return result.wait_for(bound) == std::future_status::ready; }
    bool ReturnedAlready() { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    HRESULT Result() { return result.get(); }

private:
    std::packaged_task<HRESULT()> task;
    std::future<HRESULT> result;
    std::thread thread;
};

// Gives back what a call handed out, once the call (the second argument) has run.
template <typename T>
HRESULT Released(T*& object, HRESULT result)
{
    if (object != nullptr) object->Release();
    return result;
}

// A running chain whose sink has been paused first, as the graph pauses a renderer,
// and a streaming thread whose sample the sink now holds.
class HeldDeliveryTest : public StreamingTest {
protected:
    void SetUp() override
    {
        StreamingTest::SetUp();
        ASSERT_EQ(S_OK, chain.ConnectInput(WaveType(2)));
        ASSERT_EQ(S_OK, chain.ConnectOutput(nullptr));
        ASSERT_EQ(S_OK, chain.Run());
        chain.sink->holdWhilePaused = true;
        ASSERT_EQ(S_OK, chain.sink->Pause());
    }

    void TearDown() override
    {
        // Whatever the test did, the held sample is let go before the threads end.
        chain.sink->Abandon();
        if (streaming.joinable()) streaming.join();
        StreamingTest::TearDown();
    }

    // Pushes one buffer of frames from the streaming thread, starting at start.
    void StartStreaming(REFERENCE_TIME start, int frames = 441)
    {
        firstStart = start;
        streaming = std::thread([this, frames] {
            CoInitialize(nullptr);
            pushed = chain.Push(std::vector<float>(2 * frames, 0.25f), &firstStart);
            CoUninitialize();
        });
        ASSERT_TRUE(chain.sink->WaitUntilHolding(20)) << "the sample never reached downstream";
    }

    CrossFeedChain chain;
    std::thread streaming;
    REFERENCE_TIME firstStart = 0;
    HRESULT pushed = E_FAIL;
};

TEST_F(HeldDeliveryTest, StateChangesQueriesAndSettingsReturnWhileDownstreamHoldsTheSample)
{
    StartStreaming(0);
    IBaseFilter* filter = chain.FilterInterface();
    IPin* input = chain.InputPin();
    IPin* output = chain.OutputPin();
    IPersistStream* persist = nullptr;
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)));
    MemoryStream saved;
    const MediaTypeRecord stereo = WaveType(2);

    struct Case {
        const char* name;
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    const Case cases[] = {
        {"Pause from running", [&] { return filter->Pause(); }, S_OK},
        {"GetState",
         [&] {
             FILTER_STATE state = State_Stopped;
             return filter->GetState(0, &state);
         },
         S_OK},
        {"FindPin",
         [&] {
             IPin* pin = nullptr;
             return Released(pin, filter->FindPin(PLATFORM_WIDE("Input"), &pin));
         },
         S_OK},
        {"EnumPins",
         [&] {
             IEnumPins* pins = nullptr;
             return Released(pins, filter->EnumPins(&pins));
         },
         S_OK},
        {"QueryFilterInfo",
         [&] {
             FILTER_INFO info = {};
             return Released(info.pGraph, filter->QueryFilterInfo(&info));
         },
         S_OK},
        {"GetSyncSource",
         [&] {
             IReferenceClock* clock = nullptr;
             return Released(clock, filter->GetSyncSource(&clock));
         },
         S_OK},
        {"input ConnectionMediaType",
         [&] {
             AM_MEDIA_TYPE type = {};
             HRESULT hr = input->ConnectionMediaType(&type);
             MediaTypeRecord::ClearContents(type);
             return hr;
         },
         S_OK},
        {"output ConnectionMediaType",
         [&] {
             AM_MEDIA_TYPE type = {};
             HRESULT hr = output->ConnectionMediaType(&type);
             MediaTypeRecord::ClearContents(type);
             return hr;
         },
         S_OK},
        {"output EnumMediaTypes",
         [&] {
             IEnumMediaTypes* types = nullptr;
             return Released(types, output->EnumMediaTypes(&types));
         },
         S_OK},
        {"input QueryAccept", [&] { return input->QueryAccept(&stereo); }, S_OK},
        {"output QueryAccept", [&] { return output->QueryAccept(&stereo); }, S_OK},
        {"IPersistStream Save", [&] { return persist->Save(&saved, TRUE); }, S_OK},
        {"IPersistStream Load",
         [&] {
             saved.Rewind();
             return persist->Load(&saved);
         },
         S_OK},
        {"Run from paused", [&] { return filter->Run(0); }, S_OK},
        {"Pause again", [&] { return filter->Pause(); }, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoundedCall call(c.call);
        const bool returned = call.Returned();
        if (!returned) chain.sink->Abandon();  // lets the call end, so that the thread can be joined
        ASSERT_TRUE(returned) << "waited for the sample held downstream";
        EXPECT_EQ(c.expected, call.Result());
    }
    persist->Release();

    // The sink still holds the very first sample: nothing above let it go.
    EXPECT_TRUE(chain.sink->WaitUntilHolding(0));
}

TEST_F(HeldDeliveryTest, AFlushReleasesTheHeldSampleWithoutWaitingForIt)
{
    StartStreaming(0);
    BoundedCall flush([&] { return chain.InputPin()->BeginFlush(); });
    ASSERT_TRUE(flush.Returned());
    EXPECT_EQ(S_OK, flush.Result());
    streaming.join();
    EXPECT_EQ(S_FALSE, pushed) << "downstream refused the flushed sample";

    BoundedCall endFlush([&] { return chain.InputPin()->EndFlush(); });
    ASSERT_TRUE(endFlush.Returned());
    EXPECT_EQ(S_OK, endFlush.Result());
}

TEST_F(HeldDeliveryTest, StopWaitsForTheDeliveryUntilDownstreamStopsFirstAsTheGraphDoes)
{
    StartStreaming(0);
    BoundedCall stop([&] { return chain.filter->Stop(); });
    // The filter does not decommit the buffers under the sample in progress. This
    // cannot return while the delivery waits, however long one looks.
    EXPECT_FALSE(stop.ReturnedAlready());
    EXPECT_EQ(S_OK, chain.sink->Stop());
    ASSERT_TRUE(stop.Returned()) << "Stop hung after downstream let the sample go";
    EXPECT_EQ(S_OK, stop.Result());
    streaming.join();
    EXPECT_EQ(VFW_E_WRONG_STATE, pushed);
    FILTER_STATE state = State_Running;
    EXPECT_EQ(S_OK, chain.FilterInterface()->GetState(0, &state));
    EXPECT_EQ(State_Stopped, state);
}

TEST_F(HeldDeliveryTest, APauseWhileTheSampleIsHeldRestartsThePositionForGood)
{
    constexpr int frames = 441;
    StartStreaming(0, frames);
    BoundedCall pause([&] { return chain.filter->Pause(); });
    ASSERT_TRUE(pause.Returned());
    EXPECT_EQ(S_OK, pause.Result());
    EXPECT_EQ(S_OK, chain.sink->Run(0));
    streaming.join();
    EXPECT_EQ(S_OK, pushed);
    // The held sample's frames were counted before the pause, not added after it.
    EXPECT_EQ(0, chain.filter->SamplePosition());
}

}  // namespace
