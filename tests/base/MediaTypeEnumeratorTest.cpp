// The media-type enumerator over a pin's own proposals: Next, Skip, Reset, Clone,
// out-of-step type lists and the records it hands out.
#include "base/MediaTypeEnumerator.h"

#include "support/ComTesting.h"
#include "support/TestFilter.h"

#include <cstring>

using namespace corvane;

namespace {

class MediaTypeEnumeratorTest : public LiveObjectTest {
protected:
    void SetUp() override
    {
        // Three proposals with subtype numbers 1, 2 and 3. The enumerator is created fresh for
        // every test.
        LiveObjectTest::SetUp();
        filter = TestFilter::New();
        filter->output.proposals = {AudioType(1), AudioType(2), AudioType(3)};
        ASSERT_EQ(S_OK, filter->output.EnumMediaTypes(&types));
    }
    void TearDown() override
    {
        if (types != nullptr) {
            // Both Release calls must return 0. The filter can reach 0 only if the enumerator
            // released its hold on the filter.
            EXPECT_EQ(0u, types->Release());
        }
        EXPECT_EQ(0u, filter->Release());
        LiveObjectTest::TearDown();
    }

    // Frees what Next wrote and gives the subtype numbers of those types.
    std::vector<DWORD> Take(AM_MEDIA_TYPE** out, ULONG count)
    {
        std::vector<DWORD> numbers;
        // Call this with the fetched count, since each entry it visits is read and then freed.
        for (ULONG i = 0; i < count; ++i) {
            numbers.push_back(SubtypeNumber(*out[i]));
            DeleteTaskMediaType(out[i]);
        }
        return numbers;
    }

    TestFilter* filter = nullptr;
    IEnumMediaTypes* types = nullptr;
};

TEST_F(MediaTypeEnumeratorTest, AnswersItsOwnInterfaceAndCountsThePinsFilter)
{
    CheckInterface(types, IID_IUnknown, true);
    CheckInterface(types, IID_IEnumMediaTypes, true);
    CheckInterface(types, IID_IEnumPins, false);
    // The filter count is 2: one reference from the fixture and one held by the enumerator.
    EXPECT_EQ(1u, RefCount(types));
    EXPECT_EQ(2u, RefCount(filter->BaseFilter()));
    EXPECT_EQ(E_POINTER, filter->output.EnumMediaTypes(nullptr));
}

TEST_F(MediaTypeEnumeratorTest, NextHandsOutDeepRecordsInOrderUntilTheListEnds)
{
    AM_MEDIA_TYPE* out[3] = {};
    // Seeded with 99 to prove that Next writes the count.
    ULONG fetched = 99;
    EXPECT_EQ(S_OK, types->Next(2, out, &fetched));
    ASSERT_EQ(2u, fetched);
    ASSERT_EQ(18u, out[0]->cbFormat);
    // A deep copy: its own format block at a different address, with the same 18 bytes.
    EXPECT_NE(filter->output.proposals[0].pbFormat, out[0]->pbFormat);
    EXPECT_EQ(0, std::memcmp(filter->output.proposals[0].pbFormat, out[0]->pbFormat, 18));
    EXPECT_EQ((std::vector<DWORD>{1, 2}), Take(out, fetched));

    // Asking for 2 with only 1 left gives that one and S_FALSE. At the end, Next gives S_FALSE and
    // 0.
    EXPECT_EQ(S_FALSE, types->Next(2, out, &fetched));
    EXPECT_EQ((std::vector<DWORD>{3}), Take(out, fetched));
    EXPECT_EQ(S_FALSE, types->Next(1, out, &fetched));
    EXPECT_EQ(0u, fetched);

    EXPECT_EQ(S_OK, types->Reset());
    EXPECT_EQ(S_OK, types->Next(3, out, &fetched));
    EXPECT_EQ((std::vector<DWORD>{1, 2, 3}), Take(out, fetched));
}

TEST_F(MediaTypeEnumeratorTest, NextWithoutACountPlaceTakesOneItemAtMost)
{
    AM_MEDIA_TYPE* out[2] = {};
    // With no place for a count, asking for more than one type is E_INVALIDARG and nothing is
    // written.
    EXPECT_EQ(E_INVALIDARG, types->Next(2, out, nullptr));
    EXPECT_EQ(nullptr, out[0]);
    EXPECT_EQ(S_OK, types->Next(1, out, nullptr));
    EXPECT_EQ((std::vector<DWORD>{1}), Take(out, 1));
    EXPECT_EQ(E_POINTER, types->Next(1, nullptr, nullptr));
}

TEST_F(MediaTypeEnumeratorTest, SkipAdvancesAndSaysWhetherItLandedOnAType)
{
    EXPECT_EQ(S_OK, types->Skip(0));
    // Skip(0) succeeds without moving. Skip(2) from the start lands on the third type.
    EXPECT_EQ(S_OK, types->Skip(2));
    AM_MEDIA_TYPE* out[1] = {};
    ULONG fetched = 0;
    EXPECT_EQ(S_OK, types->Next(1, out, &fetched));
    EXPECT_EQ((std::vector<DWORD>{3}), Take(out, fetched));

    // Past the end: S_FALSE, and the position stays advanced.
    EXPECT_EQ(S_OK, types->Reset());
    // Skipping 5 of 3 returns S_FALSE and leaves the position at the end, so the next Next fetches
    // nothing.
    EXPECT_EQ(S_FALSE, types->Skip(5));
    EXPECT_EQ(S_FALSE, types->Next(1, out, &fetched));
    EXPECT_EQ(0u, fetched);
}

TEST_F(MediaTypeEnumeratorTest, CloneContinuesFromTheSamePosition)
{
    ASSERT_EQ(S_OK, types->Skip(1));
    IEnumMediaTypes* clone = nullptr;
    ASSERT_EQ(S_OK, types->Clone(&clone));
    // The clone holds its own reference on the filter, raising the count to 3.
    EXPECT_EQ(3u, RefCount(filter->BaseFilter()));
    AM_MEDIA_TYPE* out[3] = {};
    ULONG fetched = 0;
    // The clone starts at position 1, so asking for 3 yields types 2 and 3 and S_FALSE.
    EXPECT_EQ(S_FALSE, clone->Next(3, out, &fetched));
    EXPECT_EQ((std::vector<DWORD>{2, 3}), Take(out, fetched));
    EXPECT_EQ(0u, clone->Release());
    EXPECT_EQ(E_POINTER, types->Clone(nullptr));
}

TEST_F(MediaTypeEnumeratorTest, ChangedTypeListPutsTheEnumeratorOutOfStepUntilReset)
{
    // Changing the pin's typeVersion puts the enumerator out of step. Next, Skip and Clone then
    // all refuse.
    filter->output.typeVersion = 2;
    AM_MEDIA_TYPE* out[1] = {};
    ULONG fetched = 5;
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, types->Next(1, out, &fetched));
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, types->Skip(1));
    // The clone slot is seeded non-null to show that a refused Clone writes null into it.
    IEnumMediaTypes* clone = types;
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, types->Clone(&clone));
    EXPECT_EQ(nullptr, clone);

    // Reset brings the enumerator back in step and restarts it from the first type.
    EXPECT_EQ(S_OK, types->Reset());
    EXPECT_EQ(S_OK, types->Next(1, out, &fetched));
    EXPECT_EQ((std::vector<DWORD>{1}), Take(out, fetched));
}

TEST_F(MediaTypeEnumeratorTest, PinWithoutProposalsOfItsOwnListsNothing)
{
    MediaTypeRecord probe;
    // The input pin has no proposals: TypeAt(0) fails, yet its enumerator is created and yields
    // nothing.
    EXPECT_EQ(E_UNEXPECTED, filter->input.TypeAt(0, &probe));

    IEnumMediaTypes* none = nullptr;
    ASSERT_EQ(S_OK, filter->input.EnumMediaTypes(&none));
    AM_MEDIA_TYPE* out[1] = {};
    ULONG fetched = 5;
    EXPECT_EQ(S_FALSE, none->Next(1, out, &fetched));
    EXPECT_EQ(0u, fetched);
    EXPECT_EQ(S_FALSE, none->Skip(1));
    EXPECT_EQ(0u, none->Release());
}

}  // namespace
