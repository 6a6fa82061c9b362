// The standard allocator's media samples: times, media times, flags, data length
// and media type, and their reset when a sample comes back from the pool.
#include "platform/dshow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <objbase.h>
#else
#include "posix/BuiltinClasses.h"
#endif

namespace {

// Each of the pool's buffers holds 64 bytes; the length tests below check against this size.
constexpr LONG bufferSize = 64;

// A committed one-buffer pool, so that a released sample is the next one handed out.
class MediaSampleTest : public ::testing::Test {
protected:
    // On Windows the allocator comes through COM. Elsewhere CreateBuiltinObject builds it
    // directly, with no CoInitialize.
    void SetUp() override
    {
#ifdef _WIN32
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                      reinterpret_cast<void**>(&allocator));
#else
        HRESULT hr = CreateBuiltinObject(CLSID_MemoryAllocator, nullptr, IID_IMemAllocator,
                                         reinterpret_cast<void**>(&allocator));
#endif
        ASSERT_EQ(S_OK, hr);
        // The fields are buffer count 1, buffer size 64, alignment 1 and prefix 0. Commit must
        // come before GetBuffer can hand out the sample.
        ALLOCATOR_PROPERTIES request = {1, bufferSize, 1, 0};
        ALLOCATOR_PROPERTIES actual = {};
        ASSERT_EQ(S_OK, allocator->SetProperties(&request, &actual));
        ASSERT_EQ(S_OK, allocator->Commit());
        sample = NextSample();
        ASSERT_NE(nullptr, sample);
    }

    void TearDown() override
    {
        // The sample goes back to the pool before Decommit and the allocator's own Release.
        if (sample != nullptr) sample->Release();
        if (allocator != nullptr) {
            allocator->Decommit();
            allocator->Release();
        }
#ifdef _WIN32
        CoUninitialize();
#endif
    }

    IMediaSample* NextSample()
    {
        IMediaSample* next = nullptr;
        // AM_GBF_NOWAIT keeps GetBuffer from blocking while the single buffer is still held. The
        // result is not checked, so callers assert on the returned pointer.
        allocator->GetBuffer(&next, nullptr, nullptr, AM_GBF_NOWAIT);
        return next;
    }

    IMemAllocator* allocator = nullptr;
    IMediaSample* sample = nullptr;
};

TEST_F(MediaSampleTest, AFreshSampleHasNoTimesNoFlagsNoTypeAndItsWholeBuffer)
{
    REFERENCE_TIME start = 0, stop = 0;
    EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, sample->GetTime(&start, &stop));
    LONGLONG mediaStart = 0, mediaStop = 0;
    EXPECT_EQ(VFW_E_MEDIA_TIME_NOT_SET, sample->GetMediaTime(&mediaStart, &mediaStop));
    EXPECT_EQ(S_FALSE, sample->IsSyncPoint());
    EXPECT_EQ(S_FALSE, sample->IsPreroll());
    EXPECT_EQ(S_FALSE, sample->IsDiscontinuity());
    // A non-null sentinel, so the test can see that GetMediaType clears the out pointer when there
    // is no type.
    AM_MEDIA_TYPE* type = reinterpret_cast<AM_MEDIA_TYPE*>(static_cast<std::uintptr_t>(0xDEADBEEF));
    EXPECT_EQ(S_FALSE, sample->GetMediaType(&type));
    EXPECT_EQ(nullptr, type);
    EXPECT_EQ(bufferSize, sample->GetSize());
    // A fresh sample's actual data length is the whole buffer: 64.
    EXPECT_EQ(bufferSize, sample->GetActualDataLength());
}

TEST_F(MediaSampleTest, TimesReadBackAsSetAndAMissingStopIsStartPlusOne)
{
    REFERENCE_TIME start = 10000, stop = 20000;
    ASSERT_EQ(S_OK, sample->SetTime(&start, &stop));
    REFERENCE_TIME gotStart = 0, gotStop = 0;
    EXPECT_EQ(S_OK, sample->GetTime(&gotStart, &gotStop));
    EXPECT_EQ(10000, gotStart);
    EXPECT_EQ(20000, gotStop);

    start = 30000;
    ASSERT_EQ(S_OK, sample->SetTime(&start, nullptr));
    // With no stop given, GetTime reports VFW_S_NO_STOP_TIME and derives stop as start plus one:
    // 30000 gives 30001.
    EXPECT_EQ(VFW_S_NO_STOP_TIME, sample->GetTime(&gotStart, &gotStop));
    EXPECT_EQ(30000, gotStart);
    EXPECT_EQ(30000 + 1, gotStop);

    // Passing both pointers as null clears the times.
    ASSERT_EQ(S_OK, sample->SetTime(nullptr, nullptr));
    EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, sample->GetTime(&gotStart, &gotStop));
}

TEST_F(MediaSampleTest, MediaTimesReadBackAsSetAndCanBeCleared)
{
    LONGLONG start = 100, stop = 164;
    ASSERT_EQ(S_OK, sample->SetMediaTime(&start, &stop));
    LONGLONG gotStart = 0, gotStop = 0;
    EXPECT_EQ(S_OK, sample->GetMediaTime(&gotStart, &gotStop));
    EXPECT_EQ(100, gotStart);
    EXPECT_EQ(164, gotStop);

    ASSERT_EQ(S_OK, sample->SetMediaTime(nullptr, nullptr));
    EXPECT_EQ(VFW_E_MEDIA_TIME_NOT_SET, sample->GetMediaTime(&gotStart, &gotStop));
}

TEST_F(MediaSampleTest, EachFlagIsSetAndClearedOnItsOwn)
{
    struct FlagCase {
        const char* name;
        HRESULT (STDMETHODCALLTYPE IMediaSample::*set)(BOOL);
        HRESULT (STDMETHODCALLTYPE IMediaSample::*is)();
    };
    const FlagCase flags[] = {
        {"sync point", &IMediaSample::SetSyncPoint, &IMediaSample::IsSyncPoint},
        {"preroll", &IMediaSample::SetPreroll, &IMediaSample::IsPreroll},
        {"discontinuity", &IMediaSample::SetDiscontinuity, &IMediaSample::IsDiscontinuity},
    };
    for (const FlagCase& flag : flags) {
        // Calls go through member pointers. Setting one flag must leave the other two reading
        // S_FALSE, and clearing it must return it to S_FALSE.
        ASSERT_EQ(S_OK, (sample->*flag.set)(TRUE)) << flag.name;
        for (const FlagCase& other : flags)
            EXPECT_EQ(&other == &flag ? S_OK : S_FALSE, (sample->*other.is)()) << flag.name << " set, " << other.name;
        ASSERT_EQ(S_OK, (sample->*flag.set)(FALSE)) << flag.name;
        EXPECT_EQ(S_FALSE, (sample->*flag.is)()) << flag.name;
    }
}

TEST_F(MediaSampleTest, TheActualLengthCannotPassTheBufferSize)
{
    EXPECT_EQ(S_OK, sample->SetActualDataLength(0));
    EXPECT_EQ(0, sample->GetActualDataLength());
    EXPECT_EQ(S_OK, sample->SetActualDataLength(bufferSize));
    EXPECT_EQ(bufferSize, sample->GetActualDataLength());
    EXPECT_EQ(S_OK, sample->SetActualDataLength(8));

    // 65 exceeds the 64-byte buffer, so it is refused and the earlier length of 8 stays.
    EXPECT_EQ(VFW_E_BUFFER_OVERFLOW, sample->SetActualDataLength(bufferSize + 1));
    EXPECT_EQ(8, sample->GetActualDataLength()) << "a refused length changes nothing";
}

TEST_F(MediaSampleTest, TheMediaTypeIsHandedOutAsACopyInTaskMemory)
{
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    AM_MEDIA_TYPE type = {};
    type.majortype = MEDIATYPE_Audio;
    type.subtype = MEDIASUBTYPE_IEEE_FLOAT;
    type.formattype = FORMAT_WaveFormatEx;
    type.bFixedSizeSamples = TRUE;
    type.lSampleSize = 8;
    type.cbFormat = sizeof format;
    type.pbFormat = reinterpret_cast<BYTE*>(&format);
    ASSERT_EQ(S_OK, sample->SetMediaType(&type));
    // The channel count is changed after SetMediaType; the copy still reading 2 shows the sample
    // kept its own format bytes.
    format.nChannels = 1;  // the sample keeps its own copy

    AM_MEDIA_TYPE* copy = nullptr;
    ASSERT_EQ(S_OK, sample->GetMediaType(&copy));
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Audio, copy->majortype));
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_IEEE_FLOAT, copy->subtype));
    EXPECT_TRUE(IsEqualGUID(FORMAT_WaveFormatEx, copy->formattype));
    EXPECT_EQ(8u, copy->lSampleSize);
    ASSERT_EQ(sizeof(WAVEFORMATEX), copy->cbFormat);
    ASSERT_NE(nullptr, copy->pbFormat);
    EXPECT_NE(reinterpret_cast<BYTE*>(&format), copy->pbFormat);
    EXPECT_EQ(2, reinterpret_cast<WAVEFORMATEX*>(copy->pbFormat)->nChannels);
    // The caller owns both the copied format block and the structure, and frees each with
    // CoTaskMemFree.
    CoTaskMemFree(copy->pbFormat);
    CoTaskMemFree(copy);

    // A null type clears it, after which GetMediaType reports S_FALSE and a null pointer.
    ASSERT_EQ(S_OK, sample->SetMediaType(nullptr));
    EXPECT_EQ(S_FALSE, sample->GetMediaType(&copy));
    EXPECT_EQ(nullptr, copy);
}

TEST_F(MediaSampleTest, ASampleComesBackFromThePoolWithoutTheLastHoldersTimesFlagsAndType)
{
    REFERENCE_TIME start = 1, stop = 2;
    sample->SetTime(&start, &stop);
    // The REFERENCE_TIME variables serve as the media times too.
    sample->SetMediaTime(&start, &stop);
    sample->SetSyncPoint(TRUE);
    sample->SetPreroll(TRUE);
    sample->SetDiscontinuity(TRUE);
    AM_MEDIA_TYPE type = {};
    type.majortype = MEDIATYPE_Audio;
    sample->SetMediaType(&type);
    BYTE* before = nullptr;
    sample->GetPointer(&before);
    // With one buffer in the pool, this release makes the same buffer the next one GetBuffer hands
    // out.
    sample->Release();

    sample = NextSample();
    ASSERT_NE(nullptr, sample);
    BYTE* after = nullptr;
    sample->GetPointer(&after);
    // The same data pointer proves it is the same sample, now with every time, flag and type
    // reset.
    EXPECT_EQ(before, after) << "the pool has one buffer";
    EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, sample->GetTime(&start, &stop));
    EXPECT_EQ(VFW_E_MEDIA_TIME_NOT_SET, sample->GetMediaTime(&start, &stop));
    EXPECT_EQ(S_FALSE, sample->IsSyncPoint());
    EXPECT_EQ(S_FALSE, sample->IsPreroll());
    EXPECT_EQ(S_FALSE, sample->IsDiscontinuity());
    AM_MEDIA_TYPE* copy = nullptr;
    EXPECT_EQ(S_FALSE, sample->GetMediaType(&copy));
}

TEST_F(MediaSampleTest, AnswersIMediaSampleAndIUnknownOnly)
{
    void* out = nullptr;
    ASSERT_EQ(S_OK, sample->QueryInterface(IID_IMediaSample, &out));
    // Asking for IMediaSample returns the same pointer the allocator handed out.
    EXPECT_EQ(static_cast<void*>(sample), out);
    static_cast<IUnknown*>(out)->Release();
    ASSERT_EQ(S_OK, sample->QueryInterface(IID_IUnknown, &out));
    static_cast<IUnknown*>(out)->Release();
    EXPECT_EQ(E_NOINTERFACE, sample->QueryInterface(IID_IMemAllocator, &out));
    // A refused interface leaves the out pointer null.
    EXPECT_EQ(nullptr, out);
}

#ifndef _WIN32
TEST_F(MediaSampleTest, NullOutPointersAndANegativeLengthAreRefused)
{
    REFERENCE_TIME time = 0;
    LONGLONG mediaTime = 0;
    EXPECT_EQ(E_POINTER, sample->GetPointer(nullptr));
    // GetTime needs both out pointers. SetMediaTime with only a stop missing is refused, although
    // both null clears the times.
    EXPECT_EQ(E_POINTER, sample->GetTime(&time, nullptr));
    EXPECT_EQ(E_POINTER, sample->GetTime(nullptr, &time));
    EXPECT_EQ(E_POINTER, sample->GetMediaTime(&mediaTime, nullptr));
    EXPECT_EQ(E_POINTER, sample->SetMediaTime(&mediaTime, nullptr));
    EXPECT_EQ(E_POINTER, sample->GetMediaType(nullptr));
    // A negative length is refused and the whole-buffer length of 64 stays.
    EXPECT_EQ(E_INVALIDARG, sample->SetActualDataLength(-1));
    EXPECT_EQ(bufferSize, sample->GetActualDataLength());
}
#endif

}  // namespace
