// Corvane in the system's graph manager while its state changes again and again
// under a running stream: this build's Brivo.dll, registered and created by class id,
// between a push source of the test's own and Wine's sample grabber and null renderer,
// on the graph's default clock. On that clock the null renderer keeps each sample
// inside its Receive until the sample is due, paused or not, unless it is stopped or
// flushed first, and the graph changes the renderer's state before the others': a
// filter that keeps a lock across delivery which its own Pause, Stop or flush needs
// hangs the host there.
//
// Every call into the graph runs on a control thread and must come back within
// seconds; one that does not fails the test by name instead of hanging it. What
// reaches the renderer is checked frame by frame against the source.
#include "wine/RegisteredLibraryTest.h"
#include "plugin/CrossFeedFilter.h"
#include "effect/ParamTable.h"
#include "platform/medparam.h"
#include "support/ComTesting.h"
#include "support/FilterPins.h"
#include "support/GrabbedStream.h"
#include "support/PushSource.h"
#include "support/SystemFilters.h"
#include "support/WaveTypes.h"

#include <gtest/gtest.h>

#include <evcode.h>
#include <qedit.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace corvane;

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// How long any one control call may take. Far above what a call takes on a loaded
// machine; a stuck graph never returns at all.
constexpr seconds callLimit{10};
// How long the rest of a stream may take to play out, on top of its own length.
constexpr int completionSlackMs = 20000;

constexpr LONGLONG framesPerSecond = PushSource::rate;
constexpr int framesPerBuffer = 441;  // 10 ms: many deliveries, each a chance to be caught

// A graph stuck in a call can be neither released nor unloaded. Once the results are
// out the process ends at once, instead of waiting on the stuck threads at exit.
std::atomic<bool> graphStuck{false};
const bool exitAfterStuckGraph = [] {
    std::atexit([] {
        if (!graphStuck.load()) return;
        std::fflush(stdout);
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 1);
    });
    return true;
}();

// The host's control thread: makes the graph's calls one at a time, with COM set up
// as a host's user-interface thread has it. A call that does not come back in time
// strands the thread, and it refuses every later call.
class ControlThread {
public:
    ControlThread() : state(std::make_shared<State>()), worker(Loop, state) {}
    ~ControlThread()
    {
        {
            std::lock_guard<std::mutex> hold(state->lock);
            state->quit = true;
        }
        state->wake.notify_all();
        if (Stuck()) worker.detach();
        else worker.join();
    }

    // Runs call on the thread; false when it has not returned within limit.
    bool Run(std::function<void()> call, seconds limit)
    {
        std::unique_lock<std::mutex> hold(state->lock);
        if (state->stuck) return false;
        state->task = std::make_shared<std::function<void()>>(std::move(call));
        state->done = false;
        state->wake.notify_all();
        if (state->wake.wait_for(hold, limit, [this] { return state->done; })) return true;
        state->stuck = true;
        graphStuck = true;
        return false;
    }

    bool Stuck()
    {
        std::lock_guard<std::mutex> hold(state->lock);
        return state->stuck;
    }

private:
    // Shared with the thread, which outlives this object when it is stuck.
    struct State {
        std::mutex lock;
        std::condition_variable wake;
        std::shared_ptr<std::function<void()>> task;
        bool done = false;
        bool stuck = false;
        bool quit = false;
    };

    static void Loop(std::shared_ptr<State> state)
    {
        CoInitialize(nullptr);
        std::unique_lock<std::mutex> hold(state->lock);
        for (;;) {
            state->wake.wait(hold, [&] { return state->quit || state->task != nullptr; });
            if (state->task == nullptr) break;
            std::shared_ptr<std::function<void()>> task = std::move(state->task);
            hold.unlock();
            (*task)();
            hold.lock();
            state->done = true;
            state->wake.notify_all();
        }
        hold.unlock();
        CoUninitialize();
    }

    std::shared_ptr<State> state;
    std::thread worker;
};

// Source → Corvane → sample grabber → null renderer in the system's graph manager,
// left on the clock the graph chooses. Built, driven and released on the control thread.
struct StormGraph {
    IGraphBuilder* graph = nullptr;
    PushSource* source = nullptr;
    IBaseFilter* corvane = nullptr;
    IBaseFilter* grabberFilter = nullptr;
    IBaseFilter* renderer = nullptr;
    ISampleGrabber* grabber = nullptr;
    IMediaControl* control = nullptr;
    IMediaSeeking* seeking = nullptr;
    IMediaEvent* events = nullptr;
    IMediaParams* params = nullptr;
    GrabbedStream grabbed;

    // What failed, or nothing.
    std::string Build(LONGLONG frames)
    {
        graph = CreateByClassId<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
        if (graph == nullptr) return "the system's filter graph manager could not be created";
        source = PushSource::New(frames, framesPerBuffer);
        corvane = CreateByClassId<IBaseFilter>(CLSID_CrossFeedFilter, IID_IBaseFilter);
        if (corvane == nullptr) return "Corvane could not be created by its class id";
        grabberFilter = CreateByClassId<IBaseFilter>(CLSID_SampleGrabberFilter, IID_IBaseFilter);
        renderer = CreateByClassId<IBaseFilter>(CLSID_NullRendererFilter, IID_IBaseFilter);
        if (grabberFilter == nullptr || renderer == nullptr) return "no sample grabber or null renderer";
        grabber = QueryAs<ISampleGrabber>(grabberFilter, __uuidof(ISampleGrabber));
        params = QueryAs<IMediaParams>(corvane, IID_IMediaParams);
        control = QueryAs<IMediaControl>(graph, IID_IMediaControl);
        seeking = QueryAs<IMediaSeeking>(graph, IID_IMediaSeeking);
        events = QueryAs<IMediaEvent>(graph, IID_IMediaEvent);
        if (grabber == nullptr || params == nullptr || control == nullptr || seeking == nullptr || events == nullptr)
            return "an interface is missing";

        AM_MEDIA_TYPE anyAudio = {};
        anyAudio.majortype = MEDIATYPE_Audio;
        if (grabber->SetMediaType(&anyAudio) != S_OK || grabber->SetCallback(&grabbed, 0) != S_OK)
            return "the grabber refused its set-up";
        if (graph->AddFilter(source, L"Source") != S_OK || graph->AddFilter(corvane, L"Corvane") != S_OK ||
            graph->AddFilter(grabberFilter, L"Grabber") != S_OK || graph->AddFilter(renderer, L"Null renderer") != S_OK)
            return "a filter could not be added";

        IPin* corvaneIn = PinOf(corvane, PINDIR_INPUT);
        IPin* corvaneOut = PinOf(corvane, PINDIR_OUTPUT);
        IPin* grabberIn = PinOf(grabberFilter, PINDIR_INPUT);
        IPin* grabberOut = PinOf(grabberFilter, PINDIR_OUTPUT);
        IPin* rendererIn = PinOf(renderer, PINDIR_INPUT);
        const MediaTypeRecord stereo = WaveType(2, PushSource::rate);
        std::string failure;
        if (graph->ConnectDirect(source->output.PinInterface(), corvaneIn, &stereo) != S_OK ||
            graph->ConnectDirect(corvaneOut, grabberIn, &stereo) != S_OK ||
            graph->ConnectDirect(grabberOut, rendererIn, &stereo) != S_OK)
            failure = "the filters could not be connected";
        for (IPin* pin : {corvaneIn, corvaneOut, grabberIn, grabberOut, rendererIn})
            if (pin != nullptr) pin->Release();
        return failure;
    }

    void Release()
    {
        if (grabber != nullptr) grabber->SetCallback(nullptr, 0);
        for (IUnknown* counted : std::initializer_list<IUnknown*>{params, events, seeking, control, grabber})
            if (counted != nullptr) counted->Release();
        if (graph != nullptr) graph->Release();  // stops the graph and releases the filters it holds
        for (IUnknown* counted : std::initializer_list<IUnknown*>{renderer, grabberFilter, corvane})
            if (counted != nullptr) counted->Release();
        if (source != nullptr) source->Release();
    }
};

// Corvane at its defaults mixes each frame to (0.8 L + 0.2 R, 0.2 L + 0.8 R);
// bypassed, it passes the frame on unchanged.
float MixedLeft(LONGLONG k) { return 0.8f * PushSource::Left(k) + 0.2f * PushSource::Right(k); }
float MixedRight(LONGLONG k) { return 0.2f * PushSource::Left(k) + 0.8f * PushSource::Right(k); }

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Compares audio from its frame `at` on with source frames first .. end - 1, mixed
// before frame bypassFrom and passed through unchanged from it; the first
// difference, or nothing.
std::string CompareFrames(const std::vector<float>& audio, std::size_t at, LONGLONG first, LONGLONG end,
                          LONGLONG bypassFrom)
{
    const std::size_t have = audio.size() / 2 - at;
    const auto want = static_cast<std::size_t>(end - first);
    std::ostringstream out;
    if (have != want) {
        out << have << " frames reached the renderer where " << want << " were sent";
        return out.str();
    }
    for (LONGLONG k = first; k < end; ++k) {
        const std::size_t i = 2 * (at + static_cast<std::size_t>(k - first));
        const bool bypassed = k >= bypassFrom;
        const float left = bypassed ? PushSource::Left(k) : MixedLeft(k);
        const float right = bypassed ? PushSource::Right(k) : MixedRight(k);
        const bool same = bypassed ? SameBits(left, audio[i]) && SameBits(right, audio[i + 1])
                                   : std::fabs(left - audio[i]) <= 1e-6f && std::fabs(right - audio[i + 1]) <= 1e-6f;
        if (!same) {
            out << "source frame " << k << " came out as (" << audio[i] << ", " << audio[i + 1] << "), not (" << left
                << ", " << right << ")" << (bypassed ? " unchanged" : " mixed");
            return out.str();
        }
    }
    return {};
}

// The first frame of audio (read as source frames 0, 1, ...) from which every frame
// is the source's unchanged, or -1.
LONGLONG FirstFrameLeftUnchanged(const std::vector<float>& audio)
{
    LONGLONG first = -1;
    for (LONGLONG k = static_cast<LONGLONG>(audio.size() / 2) - 1; k >= 0; --k) {
        const auto i = static_cast<std::size_t>(2 * k);
        if (!SameBits(audio[i], PushSource::Left(k)) || !SameBits(audio[i + 1], PushSource::Right(k))) break;
        first = k;
    }
    return first;
}

// How many control calls of each kind a test made.
struct StormCounts {
    int pauses = 0;
    int runs = 0;
    int stops = 0;
    int seeks = 0;

    std::string Text() const
    {
        std::ostringstream out;
        out << pauses << " Pause, " << runs << " Run, " << stops << " Stop, " << seeks << " seeks";
        return out.str();
    }
};

class GraphStateStormTest : public RegisteredLibraryTest {
protected:
    void TearDown() override
    {
        // A stuck graph holds the source and the test's own objects for good.
        if (control.Stuck()) return;
        control.Run([this] { graph.Release(); }, callLimit);
        EXPECT_EQ(0, graph.grabbed.references);
        RegisteredLibraryTest::TearDown();
    }

    // Runs one call of the graph on the control thread. A call that does not return
    // within callLimit fails the test, naming the call and what went before it.
    bool Call(const std::string& what, const std::function<HRESULT()>& call, HRESULT* result = nullptr,
              seconds limit = callLimit)
    {
        HRESULT hr = E_FAIL;
        if (!control.Run([&hr, call] { hr = call(); }, limit)) {
            ADD_FAILURE() << what << " did not return within " << limit.count() << " s, after " << counts.Text()
                          << ": the graph is stuck";
            return false;
        }
        if (result != nullptr) *result = hr;
        return true;
    }

    bool Build(LONGLONG frames)
    {
        std::string failure;
        if (!control.Run([&] { failure = graph.Build(frames); }, callLimit)) {
            ADD_FAILURE() << "building the graph did not return";
            return false;
        }
        EXPECT_EQ("", failure);
        return failure.empty();
    }

    bool Pause(const std::string& when)
    {
        ++counts.pauses;
        HRESULT hr = E_FAIL;
        if (!Call(
                "IMediaControl::Pause " + when, [this] { return graph.control->Pause(); }, &hr))
            return false;
        EXPECT_TRUE(SUCCEEDED(hr)) << "Pause " << when << ": " << std::hex << hr;
        return true;
    }
    bool Run(const std::string& when)
    {
        ++counts.runs;
        HRESULT hr = E_FAIL;
        if (!Call(
                "IMediaControl::Run " + when, [this] { return graph.control->Run(); }, &hr))
            return false;
        EXPECT_TRUE(SUCCEEDED(hr)) << "Run " << when << ": " << std::hex << hr;
        return true;
    }
    bool Stop(const std::string& when)
    {
        ++counts.stops;
        HRESULT hr = E_FAIL;
        if (!Call(
                "IMediaControl::Stop " + when, [this] { return graph.control->Stop(); }, &hr))
            return false;
        EXPECT_TRUE(SUCCEEDED(hr)) << "Stop " << when << ": " << std::hex << hr;
        return true;
    }
    bool Seek(LONGLONG frame, const std::string& when)
    {
        ++counts.seeks;
        HRESULT hr = E_FAIL;
        LONGLONG position = PushSource::TimeOf(frame);
        const auto seek = [this, position]() mutable {
            return graph.seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                               AM_SEEKING_NoPositioning);
        };
        if (!Call("IMediaSeeking::SetPositions to frame " + std::to_string(frame) + " " + when, seek, &hr))
            return false;
        EXPECT_EQ(S_OK, hr) << "seek " << when;
        return true;
    }
    // Lets the stream play to its end: EC_COMPLETE within its length plus some slack.
    bool Complete(LONGLONG framesLeft)
    {
        const auto waitMs = static_cast<LONG>(framesLeft * 1000 / framesPerSecond + completionSlackMs);
        HRESULT hr = E_FAIL;
        LONG code = 0;
        const auto wait = [this, waitMs, &code] { return graph.events->WaitForCompletion(waitMs, &code); };
        if (!Call("IMediaEvent::WaitForCompletion", wait, &hr, seconds(waitMs / 1000 + 10))) return false;
        EXPECT_EQ(S_OK, hr) << "no EC_COMPLETE within " << waitMs << " ms; the source stands at frame "
                            << graph.source->NextFrame() << " of " << graph.source->Frames();
        EXPECT_EQ(EC_COMPLETE, code);
        return hr == S_OK;
    }

    ControlThread control;
    StormGraph graph;
    StormCounts counts;
    std::mt19937 random{20261213};
};

milliseconds Between(std::mt19937& random, int low, int high)
{
    return milliseconds(std::uniform_int_distribution<int>(low, high)(random));
}

std::string Numbered(const char* what, int n) { return std::string(what) + " " + std::to_string(n); }

}  // namespace

TEST_F(GraphStateStormTest, PausesAndResumesOfARunningGraphDeliverEveryFrameOnceInOrder)
{
    constexpr LONGLONG frames = 6 * framesPerSecond;
    constexpr int cycles = 150;
    ASSERT_TRUE(Build(frames));

    ASSERT_TRUE(Run("to start"));
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        std::this_thread::sleep_for(Between(random, 5, 25));
        ASSERT_TRUE(Pause(Numbered("in cycle", cycle)));
        std::this_thread::sleep_for(Between(random, 0, 10));
        ASSERT_TRUE(Run(Numbered("in cycle", cycle)));
    }
    ASSERT_TRUE(Complete(frames));
    ASSERT_TRUE(Stop("after the end"));
    std::printf("storm: %s\n", counts.Text().c_str());

    EXPECT_EQ(std::vector<std::size_t>{0}, graph.grabbed.Discontinuities());
    EXPECT_EQ("", CompareFrames(graph.grabbed.Audio(), 0, 0, frames, frames));
}

TEST_F(GraphStateStormTest, AutomationLandsOnItsFrameAfterAPauseAndResume)
{
    // Bypass switches on at 3.000 s: from frame 132,300 on the audio passes unchanged.
    // The stream runs two seconds past it, so that a change that comes late shows too.
    constexpr LONGLONG frames = 5 * framesPerSecond;
    constexpr LONGLONG jumpFrame = 3 * framesPerSecond;
    ASSERT_TRUE(Build(frames));
    MP_ENVELOPE_SEGMENT bypassOn = {30000000, PushSource::TimeOf(frames), 1.0f, 1.0f, MP_CURVE_JUMP, 0};
    HRESULT added = E_FAIL;
    ASSERT_TRUE(Call(
        "AddEnvelope", [&] { return graph.params->AddEnvelope(paramBypass, 1, &bypassOn); }, &added));
    ASSERT_EQ(S_OK, added);

    // Pause once about a second in, while samples are on their way.
    ASSERT_TRUE(Run("to start"));
    for (int waited = 0; graph.grabbed.Frames() < static_cast<std::size_t>(framesPerSecond) && waited < 10000;
         waited += 10)
        std::this_thread::sleep_for(milliseconds(10));
    ASSERT_TRUE(Pause("about a second in"));
    std::this_thread::sleep_for(milliseconds(100));
    ASSERT_TRUE(Run("to resume"));
    ASSERT_TRUE(Complete(frames));
    ASSERT_TRUE(Stop("after the end"));

    const std::vector<float> audio = graph.grabbed.Audio();
    EXPECT_EQ(jumpFrame, FirstFrameLeftUnchanged(audio)) << "the frame at which the bypass took effect";
    EXPECT_EQ("", CompareFrames(audio, 0, 0, frames, jumpFrame));
}

TEST_F(GraphStateStormTest, StopsAndSeeksOfARunningGraphNeverHangAndTheLastSeekPlaysToTheEndOnce)
{
    constexpr LONGLONG frames = 20 * framesPerSecond;
    constexpr LONGLONG lastSeek = 19 * framesPerSecond;
    constexpr int rounds = 50;
    ASSERT_TRUE(Build(frames));

    // Each round pauses and resumes, seeks, and stops and restarts the running graph.
    // Seeks go to whole 10 ms steps of the first ten seconds, so the stream never ends here.
    ASSERT_TRUE(Run("to start"));
    for (int round = 1; round <= rounds; ++round) {
        const std::string when = Numbered("in round", round);
        std::this_thread::sleep_for(Between(random, 5, 25));
        ASSERT_TRUE(Pause(when));
        std::this_thread::sleep_for(Between(random, 0, 10));
        ASSERT_TRUE(Run(when));
        std::this_thread::sleep_for(Between(random, 5, 25));
        ASSERT_TRUE(Seek(Between(random, 0, 999).count() * (framesPerSecond / 100), when));
        std::this_thread::sleep_for(Between(random, 5, 25));
        ASSERT_TRUE(Stop(when));
        ASSERT_TRUE(Run(when + " after Stop"));
    }
    std::this_thread::sleep_for(Between(random, 5, 25));
    ASSERT_TRUE(Seek(lastSeek, "for the last second"));
    ASSERT_TRUE(Complete(frames - lastSeek));
    ASSERT_TRUE(Stop("after the end"));
    std::printf("storm: %s\n", counts.Text().c_str());

    // The last discontinuity starts the segment of the last seek.
    const std::vector<std::size_t> discontinuities = graph.grabbed.Discontinuities();
    ASSERT_FALSE(discontinuities.empty());
    EXPECT_EQ("", CompareFrames(graph.grabbed.Audio(), discontinuities.back(), lastSeek, frames, frames));
}
