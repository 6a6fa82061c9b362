// The memory stream: reads and writes share one position, a read past the end comes
// up short with S_FALSE, and the stream refuses to grow past its limit of 1 MiB.
#include "base/MemoryStream.h"

#include <gtest/gtest.h>

#include <vector>

using namespace corvane;

namespace {

// The stream's growth limit of 1 MiB; 1 << 20 is computed as an int and widened to ULONGLONG here,
// so the cases can compare it with sizes and positions.
constexpr ULONGLONG limit = 1 << 20;

// Wraps a signed displacement in the LARGE_INTEGER that Seek takes, so each case can give a plain
// number.
LARGE_INTEGER Move(LONGLONG by)
{
    LARGE_INTEGER move;
    move.QuadPart = by;
    return move;
}

// Wraps a byte count in the ULARGE_INTEGER that SetSize takes.
ULARGE_INTEGER Size(ULONGLONG bytes)
{
    ULARGE_INTEGER size;
    size.QuadPart = bytes;
    return size;
}

}  // namespace

TEST(MemoryStream, AReadPastTheEndDeliversWhatIsLeftAndSaysSo)
{
    struct Case {
        ULONG wanted;
        HRESULT expected;
        std::vector<unsigned char> got;
    };
    // Four bytes, read from the second: three are left.
    const Case cases[] = {
        {0, S_OK, {}},
        {2, S_OK, {2, 3}},
        {3, S_OK, {2, 3, 4}},
        {5, S_FALSE, {2, 3, 4}},
    };
    // Each case starts from a fresh four-byte stream at position 1, so the position after the read
    // is 1 plus the bytes delivered: wanting 5 delivers the 3 that are left and ends at 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        MemoryStream stream({1, 2, 3, 4});
        ASSERT_EQ(S_OK, stream.Seek(Move(1), STREAM_SEEK_SET, nullptr));
        unsigned char buffer[8] = {};
        // Starting the count at 99 means a Read that left it unset could not pass by accident.
        ULONG read = 99;
        EXPECT_EQ(c.expected, stream.Read(buffer, c.wanted, &read));
        // Only the first `read` bytes of the buffer are compared, so the count Read reports is
        // checked together with the content.
        EXPECT_EQ(c.got, std::vector<unsigned char>(buffer, buffer + read));
        EXPECT_EQ(1 + c.got.size(), stream.Position());
    }
}

TEST(MemoryStream, SeeksFromEachOriginAndRefusesAPlaceBeforeTheStartOrPastTheLimit)
{
    struct Case {
        const char* name;
        LONGLONG move;
        DWORD origin;
        HRESULT expected;
        std::size_t position;
    };
    // Four bytes, the position at the third.
    const Case cases[] = {
        {"from the start", 3, STREAM_SEEK_SET, S_OK, 3},
        {"back from here", -2, STREAM_SEEK_CUR, S_OK, 0},
        {"past the end", 2, STREAM_SEEK_END, S_OK, 6},
        {"up to the limit", static_cast<LONGLONG>(limit), STREAM_SEEK_SET, S_OK, limit},
        {"before the start", -3, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 2},
        {"past the limit", static_cast<LONGLONG>(limit) + 1, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION, 2},
        {"from no origin", 0, 3, STG_E_INVALIDFUNCTION, 2},
    };
    // Each case starts from position 2 of a fresh stream, so every refused seek must leave the
    // position at 2; "past the end" lands at 4 + 2 = 6 without adding bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream({1, 2, 3, 4});
        ASSERT_EQ(S_OK, stream.Seek(Move(2), STREAM_SEEK_SET, nullptr));
        // Origin 3 is none of STREAM_SEEK_SET, STREAM_SEEK_CUR or STREAM_SEEK_END, so it is
        // refused like an out-of-range place.
        EXPECT_EQ(c.expected, stream.Seek(Move(c.move), c.origin, nullptr));
        EXPECT_EQ(c.position, stream.Position());
        EXPECT_EQ(4u, stream.Bytes().size()) << "seeking never resizes";
    }
}

TEST(MemoryStream, AWriteAfterASeekPastTheEndFillsTheGapWithZeros)
{
    MemoryStream stream({1, 2});
    // Two past the end of two bytes puts the position at 4, so the write fills positions 2 and 3
    // with zeros and puts 7 and 8 at 4 and 5.
    ASSERT_EQ(S_OK, stream.Seek(Move(2), STREAM_SEEK_END, nullptr));
    const unsigned char bytes[] = {7, 8};
    ULONG written = 0;
    EXPECT_EQ(S_OK, stream.Write(bytes, 2, &written));
    EXPECT_EQ(2u, written);
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 0, 0, 7, 8}), stream.Bytes());

    stream.Rewind();
    unsigned char first = 0;
    // Read takes a null count pointer and still reads.
    EXPECT_EQ(S_OK, stream.Read(&first, 1, nullptr));
    EXPECT_EQ(1, first);
}

TEST(MemoryStream, RefusesToGrowPastItsLimitAndKeepsItsBytes)
{
    MemoryStream stream;
    // The seek does not resize, so the stream is still empty at position limit - 1, where two
    // bytes would end one past the limit.
    ASSERT_EQ(S_OK, stream.Seek(Move(limit - 1), STREAM_SEEK_SET, nullptr));
    const unsigned char bytes[] = {7, 8};
    ULONG written = 99;
    // The write is refused whole: not even the one byte that would fit is written, and the count
    // comes back as 0.
    EXPECT_EQ(STG_E_MEDIUMFULL, stream.Write(bytes, 2, &written));
    EXPECT_EQ(0u, written);
    EXPECT_TRUE(stream.Bytes().empty());
    // SetSize is held to the same limit as writes.
    EXPECT_EQ(STG_E_MEDIUMFULL, stream.SetSize(Size(limit + 1)));
    EXPECT_TRUE(stream.Bytes().empty());

    // One byte ends exactly at the limit, which is allowed, so the stream grows to the full limit
    // with zeros before that byte.
    EXPECT_EQ(S_OK, stream.Write(bytes, 1, &written)) << "the last byte below the limit";
    EXPECT_EQ(limit, stream.Bytes().size());
}
