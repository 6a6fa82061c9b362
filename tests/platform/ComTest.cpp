// COM basics as the product relies on them, on every flavour: the registry text
// form of identifiers, task memory, recursive locks and interlocked counts.
#include "platform/com.h"
#include "platform/sync.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// A fixed identifier whose expected braced text form is written out literally in the test below.
constexpr GUID filterId = {0xD279BAC6, 0xEC61, 0x4130, {0xAB, 0xA4, 0x23, 0xD7, 0x74, 0x84, 0x6F, 0x60}};

// Copies up to the first zero WCHAR into a u16string, so gtest can compare and print the result.
std::u16string Text(const WCHAR* text)
{
    std::u16string out;
    for (; *text != 0; ++text) out.push_back(static_cast<char16_t>(*text));
    return out;
}

TEST(StringFromGuid2, WritesBracedUpperCaseTextAndCountsTheNul)
{
    WCHAR text[39];
    // 39 is the 38 characters of the braced text (32 hex digits, 4 hyphens, 2 braces) plus the
    // nul, and the return value counts the nul.
    EXPECT_EQ(39, StringFromGUID2(filterId, text, 39));
    EXPECT_EQ(u"{D279BAC6-EC61-4130-ABA4-23D774846F60}", Text(text));
}

TEST(StringFromGuid2, RefusesABufferOneCharacterShort)
{
    WCHAR text[38] = {};
    // With 38 there is no room for the nul, so nothing is counted as written and the result is 0.
    EXPECT_EQ(0, StringFromGUID2(filterId, text, 38));
}

TEST(GuidComparison, ComparesAllSixteenBytes)
{
    GUID other = filterId;
    EXPECT_TRUE(IsEqualGUID(filterId, other));
    EXPECT_TRUE(SameGuid(filterId, other));
    // Flipping the low bit of the last byte shows that both comparisons reach the final byte.
    other.Data4[7] ^= 1;
    EXPECT_FALSE(IsEqualGUID(filterId, other));
    EXPECT_FALSE(SameGuid(filterId, other));
}

TEST(TaskMemory, AllocatesWritableMemoryThatFreeAccepts)
{
    auto* bytes = static_cast<unsigned char*>(CoTaskMemAlloc(64));
    ASSERT_NE(nullptr, bytes);
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<unsigned char>(i);
    CoTaskMemFree(bytes);
    // A null pointer must be accepted as a no-op.
    CoTaskMemFree(nullptr);
}

TEST(CriticalSection, IsReentrantOnOneThread)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    {
        CritSecLock outer(&section);
        // Taking the same section a second time on one thread would hang here if the lock were not
        // reentrant.
        CritSecLock inner(&section);
    }
    DeleteCriticalSection(&section);
}

TEST(Interlocked, CountsFromTwoThreadsWithoutLosingSteps)
{
    LONG volatile count = 0;
    auto work = [&count] {
        // Each iteration nets +1, so two threads of 100000 iterations give 200000; any lost update
        // would leave the count lower.
        for (int i = 0; i < 100000; ++i) {
            InterlockedIncrement(&count);
            InterlockedIncrement(&count);
            InterlockedDecrement(&count);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(200000, count);
    // The interlocked calls return the new value, not the old one.
    EXPECT_EQ(200001, InterlockedIncrement(&count));
    EXPECT_EQ(200000, InterlockedDecrement(&count));
}

}  // namespace
