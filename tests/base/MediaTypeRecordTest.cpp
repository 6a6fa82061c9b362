// Media-type records: empty records, deep copies with counted pUnk, clearing, matching
// against partial types, moving into handed-out records and freeing them.
#include "base/MediaTypeRecord.h"

#include "support/ComTesting.h"
#include "support/FakeReferenceClock.h"
#include "support/TestMediaTypes.h"

#include <cstring>

using namespace corvane;

namespace {

// The empty state: null GUIDs, fixed-size samples of 1 byte, no temporal compression, no pUnk and
// no format block.
void ExpectEmpty(const AM_MEDIA_TYPE& type)
{
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, type.majortype));
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, type.subtype));
    EXPECT_EQ(TRUE, type.bFixedSizeSamples);
    EXPECT_EQ(FALSE, type.bTemporalCompression);
    EXPECT_EQ(1u, type.lSampleSize);
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, type.formattype));
    EXPECT_EQ(nullptr, type.pUnk);
    EXPECT_EQ(0u, type.cbFormat);
    EXPECT_EQ(nullptr, type.pbFormat);
}

TEST(MediaTypeRecord, NewRecordIsEmptyWithFixedSizeSamplesOfOneByte)
{
    MediaTypeRecord record;
    ExpectEmpty(record);

    AM_MEDIA_TYPE scribbled;
    // Filling the struct with 0xCD means InitEmpty must set every field itself rather than finding
    // zeros already there.
    std::memset(&scribbled, 0xCD, sizeof scribbled);
    MediaTypeRecord::InitEmpty(scribbled);
    ExpectEmpty(scribbled);
}

TEST(MediaTypeRecord, CopyOwnsItsOwnFormatBlockAndCountsPUnk)
{
    FakeReferenceClock holder;  // any IUnknown will do as pUnk
    MediaTypeRecord source = AudioType(3);
    source.pUnk = &holder;
    // This reference belongs to `source`. The copy adds a second (2), its destruction removes it
    // (1), and ClearContents drops the last one and nulls the fields.
    holder.AddRef();

    {
        MediaTypeRecord copy(source);
        EXPECT_TRUE(IsEqualGUID(source.subtype, copy.subtype));
        EXPECT_EQ(18u, copy.cbFormat);
        ASSERT_NE(nullptr, copy.pbFormat);
        EXPECT_NE(source.pbFormat, copy.pbFormat);
        EXPECT_EQ(0, std::memcmp(source.pbFormat, copy.pbFormat, 18));
        EXPECT_EQ(2, holder.References());
    }
    EXPECT_EQ(1, holder.References());
    source.ClearContents();
    EXPECT_EQ(0, holder.References());
    EXPECT_EQ(0u, source.cbFormat);
    EXPECT_EQ(nullptr, source.pbFormat);
    EXPECT_EQ(nullptr, source.pUnk);
}

TEST(MediaTypeRecord, SourceClaimingFormatBytesWithoutABlockCopiesAsNoFormat)
{
    // It claims 18 format bytes but has no block. The copy keeps the formattype but takes cbFormat
    // 0 and no block.
    AM_MEDIA_TYPE broken;
    MediaTypeRecord::InitEmpty(broken);
    broken.formattype = FORMAT_WaveFormatEx;
    broken.cbFormat = 18;
    broken.pbFormat = nullptr;

    MediaTypeRecord copy(broken);
    EXPECT_EQ(0u, copy.cbFormat);
    EXPECT_EQ(nullptr, copy.pbFormat);
    EXPECT_TRUE(IsEqualGUID(FORMAT_WaveFormatEx, copy.formattype));
}

TEST(MediaTypeRecord, AssignReplacesTheContentsAndIgnoresItself)
{
    MediaTypeRecord record = AudioType(1);
    BYTE* block = record.pbFormat;
    // Assigning a record to itself keeps the same block and contents.
    record.Assign(record);
    EXPECT_EQ(block, record.pbFormat);
    EXPECT_EQ(1u, SubtypeNumber(record));

    // AudioType's second argument sets the WAVEFORMATEX channel count, here 1.
    record = AudioType(2, 1);
    EXPECT_EQ(2u, SubtypeNumber(record));
    EXPECT_EQ(1, reinterpret_cast<WAVEFORMATEX*>(record.pbFormat)->nChannels);
}

TEST(MediaTypeRecord, IsPartialWhenTheMajorTypeOrTheFormatTypeIsMissing)
{
    // A type is partial if either majortype or formattype is GUID_NULL. Only the first case, with
    // both present, is full.
    struct Case {
        bool hasMajor, hasFormat, partial;
    } cases[] = {{true, true, false}, {false, true, true}, {true, false, true}, {false, false, true}};
    for (const Case& c : cases) {
        MediaTypeRecord record = AudioType(1);
        if (!c.hasMajor) record.majortype = GUID_NULL;
        if (!c.hasFormat) record.formattype = GUID_NULL;
        EXPECT_EQ(c.partial, record.IsPartial()) << "major " << c.hasMajor << " format " << c.hasFormat;
    }
}

TEST(MediaTypeRecord, MatchesPartialComparesOnlyTheFieldsThePartialTypeGives)
{
    const MediaTypeRecord full = AudioType(7, 2);
    // Each case starts from AudioType(7, 2) and applies one change.
    auto partial = [](auto change) {
        MediaTypeRecord type = AudioType(7, 2);
        change(type);
        return type;
    };
    struct Case {
        const char* what;
        MediaTypeRecord partial;
        bool matches;
    } cases[] = {
        {"everything null", partial([](MediaTypeRecord& t) {
             t.ClearContents();
             t.InitEmpty();
         }),
         true},
        {"same type", partial([](MediaTypeRecord&) {}), true},
        {"other major type", partial([](MediaTypeRecord& t) { t.majortype = MEDIASUBTYPE_PCM; }), false},
        {"other subtype", partial([](MediaTypeRecord& t) { t.subtype = TestSubtype(8); }), false},
        {"null subtype", partial([](MediaTypeRecord& t) { t.subtype = GUID_NULL; }), true},
        {"null format type ignores the bytes", partial([](MediaTypeRecord& t) {
             t.formattype = GUID_NULL;
             t.pbFormat[2] ^= 1;
         }),
         true},
        {"other format bytes", partial([](MediaTypeRecord& t) { t.pbFormat[2] ^= 1; }), false},
        {"shorter format block", partial([](MediaTypeRecord& t) { t.cbFormat = 16; }), false},
        {"other channel count", partial([](MediaTypeRecord& t) { t.Assign(AudioType(7, 1)); }), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.matches, full.MatchesPartial(c.partial)) << c.what;
}

// Equal format types that both have 0 format bytes still match.
TEST(MediaTypeRecord, EqualFormatTypesWithoutFormatBytesMatch)
{
    MediaTypeRecord type;
    type.majortype = MEDIATYPE_Audio;
    type.formattype = FORMAT_WaveFormatEx;
    MediaTypeRecord partial = type;
    EXPECT_TRUE(type.MatchesPartial(partial));
}

TEST(MediaTypeRecord, MoveHandsTheFormatBlockOverAndDeleteTaskMediaTypeFreesIt)
{
    FakeReferenceClock holder;
    MediaTypeRecord record = AudioType(4);
    record.pUnk = &holder;
    holder.AddRef();
    BYTE* block = record.pbFormat;

    // Raw task memory with nothing initialized. MoveTo overwrites every field, and the record is
    // left empty.
    auto* handed = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    ASSERT_NE(nullptr, handed);
    record.MoveTo(*handed);
    EXPECT_EQ(block, handed->pbFormat);
    EXPECT_EQ(4u, SubtypeNumber(*handed));
    ExpectEmpty(record);
    // MoveTo hands over ownership of the block and the pUnk reference without adding a reference,
    // so the count stays at 1.
    EXPECT_EQ(1, holder.References());

    // DeleteTaskMediaType frees the block, releases pUnk and frees the struct. It is also called
    // with null here.
    DeleteTaskMediaType(handed);
    EXPECT_EQ(0, holder.References());
    DeleteTaskMediaType(nullptr);
}

}  // namespace
