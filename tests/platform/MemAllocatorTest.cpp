// The standard memory allocator: properties, commit and decommit, buffers handed
// out and returned, waiting for a free buffer. Natively the project's own runtime
// object; on Windows the system's, created through COM.
#include "platform/dshow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <objbase.h>
#else
#include "posix/BuiltinClasses.h"
#endif

namespace {

// Tests the standard memory allocator through IMemAllocator. SetUp gives each test a fresh
// allocator, made through COM on Windows and through CreateBuiltinObject elsewhere. TearDown
// decommits it and expects its final Release to return 0, so a test must return every sample it
// took before it ends. CommitBuffers wraps the required SetProperties-then-Commit order, and
// TryGetBuffer wraps a GetBuffer that never waits. The tests cover property rounding, state rules
// around commit and outstanding buffers, buffer layout, reference-counted return to the pool, and
// blocked waits ended by a release or a decommit; off Windows they also cover argument checks and
// allocator lifetime.
class MemAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        // COM must be initialised on this thread before CoCreateInstance; TearDown balances this
        // with CoUninitialize.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                      reinterpret_cast<void**>(&allocator));
#else
        HRESULT hr = CreateBuiltinObject(CLSID_MemoryAllocator, nullptr, IID_IMemAllocator,
                                         reinterpret_cast<void**>(&allocator));
#endif
        ASSERT_EQ(S_OK, hr);
        ASSERT_NE(nullptr, allocator);
    }

    void TearDown() override
    {
        // allocator is still null when SetUp failed before creating it. Decommit comes first so
        // that the final Release can drop the count to 0. Any sample left out would hold a
        // reference and make the expectation fail.
        if (allocator != nullptr) {
            allocator->Decommit();
            EXPECT_EQ(0u, allocator->Release());
        }
#ifdef _WIN32
        CoUninitialize();
#endif
    }

    // Sets count buffers of size bytes (alignment 1, no prefix) and commits them.
    void CommitBuffers(LONG count, LONG size)
    {
        // The fields are, in order, cBuffers, cbBuffer, cbAlign and cbPrefix. With an alignment of
        // 1 and no prefix nothing is rounded, so the actual properties match the request.
        ALLOCATOR_PROPERTIES request = {count, size, 1, 0};
        ALLOCATOR_PROPERTIES actual = {};
        ASSERT_EQ(S_OK, allocator->SetProperties(&request, &actual));
        ASSERT_EQ(S_OK, allocator->Commit());
    }

    // A buffer without waiting; null when none is free.
    IMediaSample* TryGetBuffer()
    {
        IMediaSample* sample = nullptr;
        // The HRESULT is dropped because callers only look at whether sample was filled.
        // AM_GBF_NOWAIT makes the call return at once when every buffer is out.
        allocator->GetBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT);
        return sample;
    }

    // Holds the one reference from creation, which TearDown releases. A test that releases it
    // itself must set the field to null.
    IMemAllocator* allocator = nullptr;
};

struct PropertiesCase {
    ALLOCATOR_PROPERTIES request;
    // Example: a request of 1000 bytes with alignment 16 grows to 1008, which is 63 * 16.
    LONG expectedBuffer;  // the actual cbBuffer: prefix + buffer grown to a multiple of the alignment
};

TEST_F(MemAllocatorTest, SetPropertiesGivesAtLeastTheRequestAndReadsBackWhatIsInForce)
{
    const PropertiesCase cases[] = {
        {{1, 100, 1, 0}, 100},      {{2, 1000, 16, 0}, 1008},  // 1000 -> 63 * 16
        {{2, 1000, 16, 8}, 1000},                              // 8 + 1000 = 1008 is already 63 * 16
        {{3, 10, 4, 3}, 13},                                   // 3 + 10 = 13 -> 16, minus the prefix
        {{4, 4096, 4096, 0}, 4096},
    };
    // Every case reuses the same allocator without committing it, so each SetProperties simply
    // replaces the previous properties.
    for (const PropertiesCase& c : cases) {
        ALLOCATOR_PROPERTIES request = c.request;
        ALLOCATOR_PROPERTIES actual = {};
        ASSERT_EQ(S_OK, allocator->SetProperties(&request, &actual)) << "cbBuffer " << request.cbBuffer;
        EXPECT_EQ(c.request.cBuffers, actual.cBuffers);
        // On Windows this lower bound is the only size check, because the exact rounding differs
        // there.
        EXPECT_LE(c.request.cbBuffer, actual.cbBuffer);
#ifndef _WIN32
        // Wine's allocator keeps the requested size; the project's grows it like the published one.
        EXPECT_EQ(c.expectedBuffer, actual.cbBuffer) << "cbBuffer " << request.cbBuffer;
#endif
        EXPECT_EQ(c.request.cbAlign, actual.cbAlign);
        EXPECT_EQ(c.request.cbPrefix, actual.cbPrefix);

        ALLOCATOR_PROPERTIES readBack = {};
        ASSERT_EQ(S_OK, allocator->GetProperties(&readBack));
        // GetProperties must report exactly what SetProperties returned, not the request. Both
        // structs start zeroed, so a byte comparison of the whole record is meaningful.
        EXPECT_EQ(0, std::memcmp(&actual, &readBack, sizeof readBack));
    }
}

TEST_F(MemAllocatorTest, SetPropertiesRefusesAZeroAlignment)
{
    // Alignment 0 is refused outright rather than being treated as 1.
    ALLOCATOR_PROPERTIES request = {1, 64, 0, 0};
    ALLOCATOR_PROPERTIES actual = {};
    EXPECT_EQ(VFW_E_BADALIGN, allocator->SetProperties(&request, &actual));
}

TEST_F(MemAllocatorTest, PropertiesCannotChangeWhileCommittedOrWhileBuffersAreOut)
{
    // Once the allocator is committed its properties are frozen.
    CommitBuffers(2, 64);
    ALLOCATOR_PROPERTIES request = {4, 128, 1, 0};
    ALLOCATOR_PROPERTIES actual = {};
    EXPECT_EQ(VFW_E_ALREADY_COMMITTED, allocator->SetProperties(&request, &actual));

    // Decommit succeeds while a sample is out. The pool cannot be replaced until that sample comes
    // back, so the error changes from "already committed" to "buffers outstanding".
    IMediaSample* sample = TryGetBuffer();
    ASSERT_NE(nullptr, sample);
    ASSERT_EQ(S_OK, allocator->Decommit());
    EXPECT_EQ(VFW_E_BUFFERS_OUTSTANDING, allocator->SetProperties(&request, &actual));

    // Returning the last sample completes the decommit, and after that the new properties are
    // accepted and read back.
    sample->Release();
    EXPECT_EQ(S_OK, allocator->SetProperties(&request, &actual));
    ALLOCATOR_PROPERTIES readBack = {};
    ASSERT_EQ(S_OK, allocator->GetProperties(&readBack));
    EXPECT_EQ(4, readBack.cBuffers);
    EXPECT_EQ(128, readBack.cbBuffer);
}

TEST_F(MemAllocatorTest, CommitWithoutBuffersFails)
{
    // Zero buffers or zero bytes are both accepted by SetProperties; only Commit refuses them.
    const ALLOCATOR_PROPERTIES requests[] = {{0, 64, 1, 0}, {2, 0, 1, 0}};
    for (const ALLOCATOR_PROPERTIES& r : requests) {
        ALLOCATOR_PROPERTIES request = r;
        ALLOCATOR_PROPERTIES actual = {};
        ASSERT_EQ(S_OK, allocator->SetProperties(&request, &actual));
        const HRESULT hr = allocator->Commit();
        EXPECT_TRUE(FAILED(hr)) << request.cBuffers << " x " << request.cbBuffer;
#ifndef _WIN32
        // Wine answers VFW_E_BUFFER_NOTSET here.
        EXPECT_EQ(VFW_E_SIZENOTSET, hr) << request.cBuffers << " x " << request.cbBuffer;
#endif
    }
}

TEST_F(MemAllocatorTest, GetBufferFailsUntilCommittedAndAfterDecommit)
{
    // A non-null placeholder, so the test can see a failing GetBuffer overwrite the out pointer
    // with null.
    IMediaSample* sample = reinterpret_cast<IMediaSample*>(static_cast<std::uintptr_t>(0xDEADBEEF));
    // With flags 0 the call would wait for a buffer, but an uncommitted allocator fails at once
    // instead of blocking.
    EXPECT_EQ(VFW_E_NOT_COMMITTED, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
    EXPECT_EQ(nullptr, sample);

    CommitBuffers(1, 32);
    ASSERT_EQ(S_OK, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
    sample->Release();

    ASSERT_EQ(S_OK, allocator->Decommit());
    EXPECT_EQ(VFW_E_NOT_COMMITTED, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
    EXPECT_EQ(nullptr, sample);
}

TEST_F(MemAllocatorTest, CommitAndDecommitTwiceSucceed)
{
    // A second Commit while committed and a second Decommit while decommitted are both no-ops that
    // return S_OK.
    CommitBuffers(1, 32);
    EXPECT_EQ(S_OK, allocator->Commit());
    EXPECT_EQ(S_OK, allocator->Decommit());
    EXPECT_EQ(S_OK, allocator->Decommit());
}

TEST_F(MemAllocatorTest, EveryBufferIsDistinctOfTheAgreedSizeAlignedWithItsPrefixBeforeIt)
{
    // Going by the rounding the first test checks off Windows, 8 + 100 = 108 grows to 112, so
    // actual.cbBuffer becomes 112 - 8 = 104.
    ALLOCATOR_PROPERTIES request = {3, 100, 16, 8};
    ALLOCATOR_PROPERTIES actual = {};
    ASSERT_EQ(S_OK, allocator->SetProperties(&request, &actual));
    ASSERT_EQ(S_OK, allocator->Commit());

    IMediaSample* samples[3] = {};
    BYTE* pointers[3] = {};
    for (int i = 0; i < 3; ++i) {
        samples[i] = TryGetBuffer();
        ASSERT_NE(nullptr, samples[i]);
        ASSERT_EQ(S_OK, samples[i]->GetPointer(&pointers[i]));
        // Each sample reports the negotiated size, not the requested one.
        EXPECT_EQ(actual.cbBuffer, samples[i]->GetSize());
#ifndef _WIN32
        // Wine aligns the start of the prefix, not of the buffer.
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(pointers[i]) % 16) << "buffer " << i;
#endif
        // The whole buffer and the prefix before it belong to this sample alone.
        std::memset(pointers[i] - actual.cbPrefix, i + 1, static_cast<size_t>(actual.cbPrefix + actual.cbBuffer));
    }
    // Every region was filled before any check ran. If two regions overlapped, a later fill would
    // have changed the first or last byte of an earlier one, so these values together with the
    // distinct pointers show the regions are separate.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(i + 1, pointers[i][-actual.cbPrefix]);
        EXPECT_EQ(i + 1, pointers[i][actual.cbBuffer - 1]);
        for (int j = i + 1; j < 3; ++j) EXPECT_NE(pointers[i], pointers[j]);
    }
    EXPECT_EQ(nullptr, TryGetBuffer()) << "only three buffers were asked for";
    // All three must go back before TearDown, whose final Release expects 0.
    for (IMediaSample* sample : samples) sample->Release();
}

TEST_F(MemAllocatorTest, NoWaitFailsWithTimeoutWhenEveryBufferIsOut)
{
    CommitBuffers(1, 32);
    IMediaSample* first = TryGetBuffer();
    ASSERT_NE(nullptr, first);
    IMediaSample* second = reinterpret_cast<IMediaSample*>(static_cast<std::uintptr_t>(0xDEADBEEF));
    // When the pool is empty, AM_GBF_NOWAIT turns what would be a wait into an immediate
    // VFW_E_TIMEOUT and a null sample.
    EXPECT_EQ(VFW_E_TIMEOUT, allocator->GetBuffer(&second, nullptr, nullptr, AM_GBF_NOWAIT));
    EXPECT_EQ(nullptr, second);
    first->Release();
}

TEST_F(MemAllocatorTest, ASampleReturnsToThePoolOnlyOnItsLastRelease)
{
    CommitBuffers(1, 32);
    IMediaSample* sample = TryGetBuffer();
    ASSERT_NE(nullptr, sample);
    // A sample is handed out with one reference, so the test's AddRef makes it 2.
    EXPECT_EQ(2u, sample->AddRef());

    // The count drops to 1 but does not reach 0, so the single buffer stays out of the pool.
    EXPECT_EQ(1u, sample->Release());
    EXPECT_EQ(nullptr, TryGetBuffer()) << "still held once";

    EXPECT_EQ(0u, sample->Release());
    // The count reached 0, so the same single buffer can be handed out again.
    IMediaSample* again = TryGetBuffer();
    ASSERT_NE(nullptr, again);
    again->Release();
}

TEST_F(MemAllocatorTest, ABlockedGetBufferReturnsTheBufferAnotherThreadReleases)
{
    CommitBuffers(1, 32);
    IMediaSample* held = TryGetBuffer();
    ASSERT_NE(nullptr, held);

    // released is set just before the Release. The waiter reads it only after GetBuffer returns,
    // so sawRelease is false if GetBuffer returned without waiting for that release.
    std::atomic<bool> released{false};
    std::atomic<bool> sawRelease{false};
    std::atomic<bool> waiting{false};
    // The waiter writes these two and the main thread reads them only after join, which orders the
    // accesses.
    HRESULT waiterResult = E_FAIL;
    IMediaSample* received = nullptr;
    std::thread waiter([&] {
        waiting = true;
        // Flags 0 make this call wait until a buffer is free or the allocator is decommitted.
        waiterResult = allocator->GetBuffer(&received, nullptr, nullptr, 0);
        sawRelease = released.load();
    });
    while (!waiting) std::this_thread::yield();
    // Gives the waiter a chance to block first; the result does not depend on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    released = true;
    held->Release();
    waiter.join();

    EXPECT_EQ(S_OK, waiterResult);
    EXPECT_TRUE(sawRelease) << "GetBuffer returned before any buffer was free";
    // The pool holds a single buffer, so the waiter must get back the very sample object the test
    // released.
    EXPECT_EQ(held, received) << "the only buffer of the pool";
    // received stays null if the wait failed.
    if (received != nullptr) received->Release();
}

TEST_F(MemAllocatorTest, DecommitWakesABlockedGetBufferWhichFails)
{
    CommitBuffers(1, 32);
    IMediaSample* held = TryGetBuffer();
    ASSERT_NE(nullptr, held);

    std::atomic<bool> waiting{false};
    // Starts at S_OK so that a waiter which never stored a result cannot pass the FAILED check.
    HRESULT waiterResult = S_OK;
    IMediaSample* received = reinterpret_cast<IMediaSample*>(static_cast<std::uintptr_t>(0xDEADBEEF));
    std::thread waiter([&] {
        waiting = true;
        waiterResult = allocator->GetBuffer(&received, nullptr, nullptr, 0);
    });
    while (!waiting) std::this_thread::yield();
    // Unlike the test before, the only release here is in the decommit, so a waiter that was not
    // woken would make join hang.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // Decommitting while one sample is out and one thread waits must wake that thread with a
    // failure.
    ASSERT_EQ(S_OK, allocator->Decommit());
    waiter.join();
    EXPECT_TRUE(FAILED(waiterResult));
#ifndef _WIN32
    // Wine answers VFW_E_TIMEOUT to the waiter.
    EXPECT_EQ(VFW_E_NOT_COMMITTED, waiterResult);
#endif
    EXPECT_EQ(nullptr, received);
    // Returned only after the decommit, which lets the allocator free its pool before TearDown.
    held->Release();
}

TEST_F(MemAllocatorTest, ASampleOutDuringDecommitStaysUsableAndCommitKeepsThePool)
{
    CommitBuffers(2, 32);
    IMediaSample* sample = TryGetBuffer();
    ASSERT_NE(nullptr, sample);
    // The allocator is decommitted while a sample is still out; the sample's memory must stay
    // valid until the sample is released.
    ASSERT_EQ(S_OK, allocator->Decommit());

    BYTE* data = nullptr;
    ASSERT_EQ(S_OK, sample->GetPointer(&data));
    // All 32 bytes are written to show the whole buffer is still usable after the decommit.
    std::memset(data, 0x5A, 32);
    EXPECT_EQ(0x5A, data[31]);

    // Committing again while the sample is still out brings the pool back as it was.
    ASSERT_EQ(S_OK, allocator->Commit());
    // The recommitted pool counts the sample that is still out as one of its two buffers. Only one
    // more can be taken, and the next attempt gets null.
    IMediaSample* other = TryGetBuffer();
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(nullptr, TryGetBuffer());
    other->Release();
    sample->Release();
}

TEST_F(MemAllocatorTest, AnswersItsInterfaceAndIUnknownOnly)
{
    void* out = nullptr;
    // QueryInterface adds a reference, which is given back at once so that TearDown's count still
    // ends at 0.
    ASSERT_EQ(S_OK, allocator->QueryInterface(IID_IUnknown, &out));
    static_cast<IUnknown*>(out)->Release();
    // IID_IPin stands for an interface the allocator does not implement. The failing call must
    // clear the placeholder to null.
    out = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0xDEADBEEF));
    EXPECT_EQ(E_NOINTERFACE, allocator->QueryInterface(IID_IPin, &out));
    EXPECT_EQ(nullptr, out);
}

#ifndef _WIN32
// Wine's samples do not count their allocator, and releasing one after the
// allocator has gone writes to freed memory.
TEST_F(MemAllocatorTest, AnOutstandingSampleKeepsTheAllocatorAlive)
{
    CommitBuffers(1, 32);
    IMediaSample* sample = TryGetBuffer();
    ASSERT_NE(nullptr, sample);
    // Decommitting first lets the sample's reference be the only one left after the test's
    // Release.
    ASSERT_EQ(S_OK, allocator->Decommit());
    // The Release returns a nonzero count because the outstanding sample keeps the allocator
    // alive. Setting allocator to null next stops TearDown from touching it.
    EXPECT_NE(0u, allocator->Release()) << "the sample holds a reference";
    allocator = nullptr;

    BYTE* data = nullptr;
    ASSERT_EQ(S_OK, sample->GetPointer(&data));
    // The buffer is written after the test has given up its own reference, to show the memory is
    // still valid.
    data[0] = 1;
    // The last release frees the buffer and then the allocator (checked by the leak sanitizer).
    EXPECT_EQ(0u, sample->Release());
}

// The project's runtime refuses records that Wine's accepts or crashes on.
TEST_F(MemAllocatorTest, SetPropertiesRefusesAnAlignmentThatIsNotAPowerOfTwo)
{
    // None of 3, 6 or 100 is a power of two, while 16 and 4096 pass in the first test.
    const LONG alignments[] = {3, 6, 100};
    for (LONG alignment : alignments) {
        ALLOCATOR_PROPERTIES request = {1, 64, alignment, 0};
        ALLOCATOR_PROPERTIES actual = {};
        EXPECT_EQ(VFW_E_BADALIGN, allocator->SetProperties(&request, &actual)) << "alignment " << alignment;
    }
}

TEST_F(MemAllocatorTest, NullOutPointersAreRefused)
{
    ALLOCATOR_PROPERTIES request = {1, 64, 1, 0};
    // Each pointer is made null in turn.
    EXPECT_EQ(E_POINTER, allocator->SetProperties(&request, nullptr));
    EXPECT_EQ(E_POINTER, allocator->SetProperties(nullptr, &request));
    EXPECT_EQ(E_POINTER, allocator->GetProperties(nullptr));
    // The result is E_POINTER rather than VFW_E_NOT_COMMITTED, so the out-pointer check comes
    // before the commit check.
    EXPECT_EQ(E_POINTER, allocator->GetBuffer(nullptr, nullptr, nullptr, 0));
}

TEST_F(MemAllocatorTest, NegativeOrOverflowingPropertiesAreRefused)
{
    // In the last case 0x7FFFFFFF is 2147483647; its next multiple of 16 is 2147483648, one past
    // the largest LONG.
    const ALLOCATOR_PROPERTIES requests[] = {
        {-1, 64, 1, 0},
        {1, -64, 1, 0},
        {1, 64, 1, -8},
        {1, 0x7FFFFFFF, 16, 0},  // rounding up to 16 would pass the largest LONG
    };
    for (const ALLOCATOR_PROPERTIES& r : requests) {
        ALLOCATOR_PROPERTIES request = r;
        ALLOCATOR_PROPERTIES actual = {};
        EXPECT_EQ(E_INVALIDARG, allocator->SetProperties(&request, &actual))
            << request.cBuffers << " x " << request.cbBuffer << " prefix " << request.cbPrefix;
    }
}

TEST_F(MemAllocatorTest, ReleaseBufferRefusesASampleThatIsStillHeld)
{
    CommitBuffers(1, 32);
    IMediaSample* sample = TryGetBuffer();
    ASSERT_NE(nullptr, sample);
    // Calling ReleaseBuffer directly on a sample the test still references is refused, and the
    // buffer stays out.
    EXPECT_EQ(E_INVALIDARG, allocator->ReleaseBuffer(sample));
    EXPECT_EQ(nullptr, TryGetBuffer()) << "the buffer must not be handed out twice";
    EXPECT_EQ(E_POINTER, allocator->ReleaseBuffer(nullptr));
    // Returns the buffer the normal way, through the sample's last Release.
    sample->Release();
}
#endif

}  // namespace
