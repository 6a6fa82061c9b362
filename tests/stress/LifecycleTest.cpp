// Objects made through the library's class factories, thousands of times and in a
// graph in every state, leave nothing behind: the library may unload afterwards.
#include "base/ModuleServer.h"
#include "plugin/ClassTable.h"

#include "plugin/CrossFeedFilter.h"
#include "panel/CBrivoPropPage.h"
#include "platform/dshow.h"
#include "platform/hostext.h"
#include "platform/medparam.h"
#include "platform/proppage.h"
#include "support/CrossFeedChain.h"
#include "support/StreamingTest.h"
#include "support/WaveTypes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace corvane;

namespace {

// Each class-factory test below repeats its create-and-release or lock-and-unlock round this many
// times.
constexpr int cycles = 10000;

class LifecycleTest : public StreamingTest {};

// The reference to the factory belongs to the caller. On failure the EXPECT records the error
// without ending the test, and null comes back, so callers ASSERT_NE on the result before they use
// it.
IClassFactory* FactoryFor(REFCLSID classId)
{
    void* out = nullptr;
    EXPECT_EQ(S_OK, ModuleGetClassObject(BrivoClasses(), classId, IID_IClassFactory, &out));
    return static_cast<IClassFactory*>(out);
}

// Queries every interface in `iids` and releases each answer; counts the failures.
int QueryAndReleaseEach(IUnknown* object, const std::vector<const IID*>& iids)
{
    int failures = 0;
    for (const IID* iid : iids) {
        void* answer = nullptr;
        // A failed or null answer is only counted: `continue` skips the Release, since there is
        // nothing to give back.
        if (object->QueryInterface(*iid, &answer) != S_OK || answer == nullptr) {
            ++failures;
            continue;
        }
        static_cast<IUnknown*>(answer)->Release();
    }
    return failures;
}

// For each class, every cycle takes a fresh factory, creates one object, queries and releases each
// listed interface, and then releases the object. ModuleCanUnloadNow answers S_OK only if every
// reference of every cycle was given back.
TEST_F(LifecycleTest, TenThousandObjectsOfEachClassLeaveTheLibraryFreeToUnload)
{
    struct Case {
        const char* what;
        const CLSID* classId;
        std::vector<const IID*> iids;
    };
    const Case cases[] = {
        {"filter",
         &CLSID_CrossFeedFilter,
         {&IID_IUnknown, &IID_IBaseFilter, &IID_IMediaFilter, &IID_IPersist, &IID_IAMovieSetup, &IID_IPersistStream,
          &IID_ISpecifyPropertyPages, &IID_IDispatch, &IID_IMediaParams, &IID_IMediaParamInfo, &IID_ISetParamUiCallback,
          &IID_IParamUiCallback}},
        {"property page", &CLSID_BrivoPropPage, {&IID_IUnknown, &IID_IPropertyPage, &IID_IPropertyPage2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int createFailures = 0;
        int queryFailures = 0;
        for (int cycle = 0; cycle < cycles; ++cycle) {
            IClassFactory* factory = FactoryFor(*c.classId);
            ASSERT_NE(nullptr, factory);
            void* object = nullptr;
            // A failed creation still releases the factory first, so the only thing it leaves
            // behind is the count, not a held factory.
            if (factory->CreateInstance(nullptr, IID_IUnknown, &object) != S_OK || object == nullptr) {
                ++createFailures;
                factory->Release();
                continue;
            }
            factory->Release();
            queryFailures += QueryAndReleaseEach(static_cast<IUnknown*>(object), c.iids);
            static_cast<IUnknown*>(object)->Release();
        }
        EXPECT_EQ(0, createFailures);
        EXPECT_EQ(0, queryFailures);
        // This is checked once per class, after all its cycles, so a leak in any single cycle
        // shows up here.
        EXPECT_EQ(S_OK, ModuleCanUnloadNow());
    }
}

TEST_F(LifecycleTest, ServerLocksHeldAndDroppedInEveryCycleLeaveTheLibraryFreeToUnload)
{
    for (int cycle = 0; cycle < cycles; ++cycle) {
        IClassFactory* factory = FactoryFor(CLSID_CrossFeedFilter);
        ASSERT_NE(nullptr, factory);
        ASSERT_EQ(S_OK, factory->LockServer(TRUE));
        // The factory is released before the check, so the S_FALSE that follows can only come from
        // the server lock, not from a live factory.
        factory->Release();
        ASSERT_EQ(S_FALSE, ModuleCanUnloadNow()) << "a held lock keeps the library";
        // The unlock goes through a second factory object, so the lock is counted by the module
        // and not by one factory.
        factory = FactoryFor(CLSID_CrossFeedFilter);
        ASSERT_EQ(S_OK, factory->LockServer(FALSE));
        factory->Release();
    }
    EXPECT_EQ(S_OK, ModuleCanUnloadNow());
}

// A filter from the factory in a source -> filter -> sink graph, taken to a state,
// given audio there, and then let go by the host before the graph tears down.
TEST_F(LifecycleTest, FilterInAGraphLetGoInEveryStateLeavesTheLibraryFreeToUnload)
{
    enum class State { stopped, paused, running };
    struct Case {
        const char* what;
        State state;
        bool outputConnected;
    };
    // Six cases: each of the three states, with the output pin either left unconnected or
    // connected to a sink.
    const Case cases[] = {
        {"stopped, input only", State::stopped, false}, {"stopped, both pins", State::stopped, true},
        {"paused, input only", State::paused, false},   {"paused, both pins", State::paused, true},
        {"running, input only", State::running, false}, {"running, both pins", State::running, true},
    };
    // 256 interleaved stereo frames of a constant value.
    const std::vector<float> audio(2 * 256, 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int cycle = 0; cycle < 100; ++cycle) {
            IClassFactory* factory = FactoryFor(CLSID_CrossFeedFilter);
            ASSERT_NE(nullptr, factory);
            void* answer = nullptr;
            ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IBaseFilter, &answer));
            factory->Release();
            auto* host = static_cast<IBaseFilter*>(answer);
            host->AddRef();  // the graph's own reference, handed to the chain
            {
                CrossFeedChain chain(static_cast<CrossFeedFilter*>(host));
                ASSERT_EQ(S_OK, chain.ConnectInput(WaveType(2)));
                if (c.outputConnected) ASSERT_EQ(S_OK, chain.ConnectOutput(nullptr));
                if (c.state == State::paused) ASSERT_EQ(S_OK, chain.Pause());
                if (c.state == State::running) ASSERT_EQ(S_OK, chain.Run());
                // Audio is pushed only in the paused and running cases. Its result is not checked,
                // because only the release that follows is under test.
                if (c.state != State::stopped) chain.Push(audio);
                host->Release();  // the host lets go first; the graph still holds the filter
                ASSERT_EQ(S_FALSE, ModuleCanUnloadNow()) << "the graph's filter is still alive";
            }
            // The chain has been destroyed at the end of the block above, so by now the graph's
            // reference must have been dropped as well.
            ASSERT_EQ(S_OK, ModuleCanUnloadNow());
        }
    }
}

}  // namespace
