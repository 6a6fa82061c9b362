// Reaching the platform's runtime objects: mapper registration call order against a
// recording mapper, and the real memory allocator, seeking pass-through and filter
// mapper as the filter and pin classes use them.
#include "base/RuntimeObjects.h"

#include "support/ComTesting.h"
#include "support/FakeFilterMapper.h"
#include "support/FakeOuterUnknown.h"
#include "support/FakePin.h"
#include "support/TempRegistry.h"
#include "support/TestFilter.h"

#include <thread>

using namespace corvane;

namespace {

// The same planted failure code as in the pin tests, so a returned value can be traced back to the
// fake that gave it.
constexpr HRESULT failure1 = static_cast<HRESULT>(0x80040A01u);

// A description with two pins of one media type each, in the shape of the plug-in's own.
const GUID anySubtype = GUID_NULL;
const REGPINTYPES audioTypes[] = {{&MEDIATYPE_Audio, &anySubtype}};
WCHAR inputName[] = PLATFORM_WIDE("In");
WCHAR outputName[] = PLATFORM_WIDE("Out");
// The second entry has bOutput TRUE, which shows up as "0100" in the recorded RegisterPin call.
// Each pin's connects-to name is the other pin.
const REGFILTERPINS twoPins[] = {
    {inputName, FALSE, FALSE, FALSE, FALSE, &GUID_NULL, PLATFORM_WIDE("Out"), 1, audioTypes},
    {outputName, FALSE, TRUE, FALSE, FALSE, &GUID_NULL, PLATFORM_WIDE("In"), 1, audioTypes},
};
const FilterRegistration description = {&CLSID_TestFilter, PLATFORM_WIDE("Test Filter"), 0x00200000, 2, twoPins};

TEST(RegisterFilterWithMapper, RegistersTheFilterThenEachPinFollowedByItsTypes)
{
    FakeFilterMapper mapper;
    EXPECT_EQ(S_OK, RegisterFilterWithMapper(&description, &mapper, TRUE));
    // CLSID_TestFilter starts 5EC0B4D1, MEDIATYPE_Audio 73647561; merit 0x200000 is 2097152.
    const std::vector<std::string> expected = {
        "UnregisterFilter 5EC0B4D1",
        "RegisterFilter 5EC0B4D1 Test Filter 2097152",
        "RegisterPin 5EC0B4D1 In 0000 00000000 Out",
        "RegisterPinType 5EC0B4D1 In 73647561 00000000",
        "RegisterPin 5EC0B4D1 Out 0100 00000000 In",
        "RegisterPinType 5EC0B4D1 Out 73647561 00000000",
    };
    // Registering starts by removing the filter, so a new record goes over any earlier one. Then
    // each pin's RegisterPin is followed directly by its types.
    EXPECT_EQ(expected, mapper.calls);
    // The mapper passed in must not be left referenced after the call.
    EXPECT_EQ(0, mapper.References());
}

TEST(RegisterFilterWithMapper, UnregisteringOnlyRemovesTheFilter)
{
    FakeFilterMapper mapper;
    EXPECT_EQ(S_OK, RegisterFilterWithMapper(&description, &mapper, FALSE));
    EXPECT_EQ(std::vector<std::string>{"UnregisterFilter 5EC0B4D1"}, mapper.calls);
}

TEST(RegisterFilterWithMapper, NothingToRemoveCountsAsSuccess)
{
    for (BOOL registering : {FALSE, TRUE}) {
        FakeFilterMapper mapper;
        // When UnregisterFilter reports the file-not-found result, this counts as nothing to
        // remove. Registering then goes on to make all 6 calls.
        mapper.results["UnregisterFilter"] = FileNotFoundResult;
        EXPECT_EQ(S_OK, RegisterFilterWithMapper(&description, &mapper, registering));
        EXPECT_EQ(registering ? 6u : 1u, mapper.calls.size());
    }
}

TEST(RegisterFilterWithMapper, FirstFailureStopsAllFurtherCalls)
{
    struct Case {
        const char* failing;
        std::size_t calls;
    } cases[] = {{"RegisterFilter", 2}, {"RegisterPin", 3}, {"RegisterPinType", 4}};
    for (const Case& c : cases) {
        FakeFilterMapper mapper;
        mapper.results[c.failing] = failure1;
        EXPECT_EQ(failure1, RegisterFilterWithMapper(&description, &mapper, TRUE)) << c.failing;
        EXPECT_EQ(c.calls, mapper.calls.size()) << c.failing;
    }
}

TEST(RegisterFilterWithMapper, WithoutADescriptionNothingIsCalled)
{
    FakeFilterMapper mapper;
    // A null description answers S_FALSE without touching the mapper.
    EXPECT_EQ(S_FALSE, RegisterFilterWithMapper(nullptr, &mapper, TRUE));
    EXPECT_TRUE(mapper.calls.empty());
}

// Tests against the platform's runtime: COM initialised on the test thread and, natively,
// a registry of the test's own for the filter mapper.
class RuntimeObjectsTest : public LiveObjectTest {
protected:
    void SetUp() override
    {
        LiveObjectTest::SetUp();
        // COM is initialised for each test, and CoUninitialize in TearDown balances it.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        filter = TestFilter::New();
    }
    void TearDown() override
    {
        filter->Stop();
        filter->input.Disconnect();
        filter->output.Disconnect();
        EXPECT_EQ(0u, filter->Release());
        EXPECT_EQ(0, peer.References());
        CoUninitialize();
        LiveObjectTest::TearDown();
    }

    TempRegistry registry;
    TestFilter* filter = nullptr;
    FakePin peer{PINDIR_INPUT};
};

TEST_F(RuntimeObjectsTest, NewMemoryAllocatorMakesAWorkingAllocator)
{
    IMemAllocator* allocator = nullptr;
    ASSERT_EQ(S_OK, NewMemoryAllocator(&allocator));
    ASSERT_NE(nullptr, allocator);
    // The request is 1 buffer of 256 bytes with alignment 1 and no prefix, and the sample obtained
    // after Commit has 256 bytes.
    ALLOCATOR_PROPERTIES wanted = {1, 256, 1, 0}, actual = {};
    EXPECT_EQ(S_OK, allocator->SetProperties(&wanted, &actual));
    EXPECT_EQ(S_OK, allocator->Commit());
    IMediaSample* sample = nullptr;
    ASSERT_EQ(S_OK, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
    EXPECT_EQ(256, sample->GetSize());
    sample->Release();
    EXPECT_EQ(S_OK, allocator->Decommit());
    EXPECT_EQ(0u, allocator->Release());
    EXPECT_EQ(E_POINTER, NewMemoryAllocator(nullptr));
}

TEST_F(RuntimeObjectsTest, InputPinMakesOneMemoryAllocatorOnDemand)
{
    IMemAllocator* first = nullptr;
    IMemAllocator* second = nullptr;
    ASSERT_EQ(S_OK, filter->input.GetAllocator(&first));
    ASSERT_EQ(S_OK, filter->input.GetAllocator(&second));
    EXPECT_NE(nullptr, first);
    // Both calls return the same allocator, and each call adds a reference, so both are released.
    EXPECT_EQ(first, second);
    first->Release();
    second->Release();
}

TEST_F(RuntimeObjectsTest, OutputPinFallsBackOnTheMemoryAllocatorAndDeliversItsBuffers)
{
    // With no allocator from the peer, the output pin makes a memory allocator, sizes it from
    // sizeRequest and tells the peer about it through NotifyAllocator.
    peer.getAllocatorResult = VFW_E_NO_ALLOCATOR;
    filter->output.sizeRequest = ALLOCATOR_PROPERTIES{2, 4096, 1, 0};
    MediaTypeRecord type = AudioType(1);
    ASSERT_EQ(S_OK, filter->output.Connect(&peer, &type));
    ASSERT_NE(nullptr, filter->output.Allocator());
    EXPECT_EQ(filter->output.Allocator(), peer.notifiedAllocator);

    ASSERT_EQ(S_OK, filter->Pause());
    IMediaSample* sample = nullptr;
    ASSERT_EQ(S_OK, filter->output.ObtainBuffer(&sample, nullptr, nullptr, 0));
    // The size 4096 is the buffer size set in sizeRequest.
    EXPECT_EQ(4096, sample->GetSize());
    EXPECT_EQ(S_OK, filter->output.DeliverSample(sample));
    sample->Release();
    EXPECT_EQ(1u, peer.received.size());
}

TEST_F(RuntimeObjectsTest, SeekingPassThroughIsMadeInsideTheGivenOuterObject)
{
    // Preset to a non-null pointer, so the checks show that the call overwrote it.
    IUnknown* object = reinterpret_cast<IUnknown*>(&peer);
    EXPECT_EQ(E_POINTER, CreateSeekingPassThrough(nullptr, FALSE, filter->input.PinInterface(), nullptr));

    FakeOuterUnknown outer;
    ASSERT_EQ(S_OK, CreateSeekingPassThrough(&outer, FALSE, filter->input.PinInterface(), &object));
    ASSERT_NE(nullptr, object);
    outer.inner = object;
    // Making the inner object adds no reference to the outer object, so outer keeps its single
    // count.
    EXPECT_EQ(1u, outer.references);

    auto* seeking = QueryAs<IMediaSeeking>(&outer, IID_IMediaSeeking);
    ASSERT_NE(nullptr, seeking);
    // Querying through the outer object returns the seeking interface with a reference on outer.
    // The identity of that interface is outer itself.
    EXPECT_EQ(2u, outer.references);
    IUnknown* identity = QueryAs<IUnknown>(seeking, IID_IUnknown);
    EXPECT_EQ(static_cast<IUnknown*>(&outer), identity);
    identity->Release();
    seeking->Release();
    EXPECT_EQ(1u, outer.references);

    // The inner object's own count drops to zero here, apart from outer's.
    EXPECT_EQ(0u, object->Release());
}

TEST_F(RuntimeObjectsTest, FilterRegistersAndUnregistersThroughThePlatformsMapper)
{
    filter->setup = &description;
    EXPECT_EQ(S_OK, filter->Register());
    EXPECT_EQ(S_OK, filter->Unregister());
    // Unregistering what is no longer there still succeeds.
    EXPECT_EQ(S_OK, filter->Unregister());
}

#ifndef _WIN32
// The native mapper says whether it had a record to remove (Wine's answers S_OK either way).
TEST_F(RuntimeObjectsTest, RegisteredFilterIsRecordedByTheMapperAndUnregisteredOneIsGone)
{
    void* created = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper, &created));
    auto* mapper = static_cast<IFilterMapper*>(created);
    filter->setup = &description;

    EXPECT_EQ(S_OK, filter->Register());
    // After Register, the platform's mapper holds the record. A second removal reports that
    // nothing was found.
    EXPECT_EQ(S_OK, mapper->UnregisterFilter(CLSID_TestFilter));
    EXPECT_EQ(FileNotFoundResult, mapper->UnregisterFilter(CLSID_TestFilter));

    EXPECT_EQ(S_OK, filter->Register());
    EXPECT_EQ(S_OK, filter->Unregister());
    // After Unregister, the record is gone.
    EXPECT_EQ(FileNotFoundResult, mapper->UnregisterFilter(CLSID_TestFilter));
    mapper->Release();
}
#endif

TEST_F(RuntimeObjectsTest, RegisterReportsAFailureRatherThanSuccess)
{
    // A description whose pin table is missing cannot be written.
    const FilterRegistration broken = {&CLSID_TestFilter, PLATFORM_WIDE("Test Filter"), 0x00200000, 2, nullptr};
    filter->setup = &broken;
    EXPECT_EQ(E_POINTER, filter->Register());
}

TEST_F(RuntimeObjectsTest, SetupLeavesTheCallersComInitialisationAlone)
{
    // On a thread of the other threading model, setup's own CoInitialize fails; the
    // thread's COM must still be initialised afterwards.
    filter->setup = &description;
    HRESULT registered = E_FAIL, created = E_FAIL;
    std::thread worker([&] {
        // If the thread cannot join the multithreaded model, the lambda returns and both results
        // stay E_FAIL, so the test fails.
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
        registered = filter->Register();
        void* allocator = nullptr;
        // Creating an allocator after Register shows that the thread's COM is still initialised.
        created = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator, &allocator);
        if (SUCCEEDED(created)) static_cast<IMemAllocator*>(allocator)->Release();
        filter->Unregister();
        CoUninitialize();
    });
    worker.join();
    EXPECT_EQ(S_OK, registered);
    EXPECT_EQ(S_OK, created);
}

}  // namespace
