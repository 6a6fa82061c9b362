// The pin enumerator: Next, Skip, Reset and Clone over a filter's pins, and how it
// behaves when the filter's pin set changes under it.
#include "base/PinEnumerator.h"

#include "support/ComTesting.h"
#include "support/TestFilter.h"

using namespace corvane;

namespace {

// Each test starts with a fresh enumerator from EnumPins. TearDown expects its Release to reach
// zero, so a test must drop every extra reference it takes, including the pins Next returns.
class PinEnumeratorTest : public LiveObjectTest {
protected:
    void SetUp() override
    {
        LiveObjectTest::SetUp();
        filter = TestFilter::New();
        ASSERT_EQ(S_OK, filter->EnumPins(&pins));
    }
    void TearDown() override
    {
        // pins stays null if EnumPins failed in SetUp, and there is then nothing to release.
        if (pins != nullptr) {
            EXPECT_EQ(0u, pins->Release());
        }
        EXPECT_EQ(0u, filter->Release());
        LiveObjectTest::TearDown();
    }

    // Releases what Next wrote and says which pins they were.
    std::vector<IPin*> Take(IPin** out, ULONG count)
    {
        // The pointers are copied before they are released so that their identities can still be
        // compared. They stay valid because the pins are members of the filter.
        std::vector<IPin*> taken(out, out + count);
        for (IPin* pin : taken) pin->Release();
        return taken;
    }

    TestFilter* filter = nullptr;
    IEnumPins* pins = nullptr;
    IPin* input() { return filter->input.PinInterface(); }
    IPin* output() { return filter->output.PinInterface(); }
};

TEST_F(PinEnumeratorTest, AnswersItsOwnInterfaceAndCountsTheFilter)
{
    CheckInterface(pins, IID_IUnknown, true);
    CheckInterface(pins, IID_IEnumPins, true);
    CheckInterface(pins, IID_IPin, false);
    EXPECT_EQ(1u, RefCount(pins));
    // The enumerator holds one reference on the filter, so the count is the fixture's one plus the
    // enumerator's.
    EXPECT_EQ(2u, RefCount(filter->BaseFilter()));
    EXPECT_EQ(E_POINTER, pins->QueryInterface(IID_IEnumPins, nullptr));
    EXPECT_EQ(E_POINTER, filter->EnumPins(nullptr));
}

TEST_F(PinEnumeratorTest, NextForThreeGivesBothPinsThenNothingUntilReset)
{
    IPin* out[3] = {};
    ULONG fetched = 99;
    // Asking for 3 when only 2 pins exist answers S_FALSE with fetched set to 2, input first and
    // output second. Once the pins run out, the next call gives S_FALSE with 0.
    EXPECT_EQ(S_FALSE, pins->Next(3, out, &fetched));
    EXPECT_EQ(2u, fetched);
    EXPECT_EQ((std::vector<IPin*>{input(), output()}), Take(out, fetched));

    fetched = 99;
    EXPECT_EQ(S_FALSE, pins->Next(3, out, &fetched));
    EXPECT_EQ(0u, fetched);

    EXPECT_EQ(S_OK, pins->Reset());
    EXPECT_EQ(S_OK, pins->Next(2, out, &fetched));
    EXPECT_EQ(2u, fetched);
    EXPECT_EQ((std::vector<IPin*>{input(), output()}), Take(out, fetched));
    EXPECT_EQ(2u, RefCount(filter->BaseFilter()));  // the test's and the enumerator's
}

TEST_F(PinEnumeratorTest, NextWithoutACountPlaceTakesOneItemAtMost)
{
    IPin* out[2] = {};
    // Without a count pointer, only a request for one item is allowed. A larger request fails and
    // writes nothing.
    EXPECT_EQ(E_INVALIDARG, pins->Next(2, out, nullptr));
    EXPECT_EQ(nullptr, out[0]);
    EXPECT_EQ(S_OK, pins->Next(1, out, nullptr));
    EXPECT_EQ(input(), out[0]);
    out[0]->Release();
    EXPECT_EQ(E_POINTER, pins->Next(1, nullptr, nullptr));
}

TEST_F(PinEnumeratorTest, SkipMovesOnlyWhenThatManyPinsAreLeft)
{
    // A Skip beyond the end answers S_FALSE and does not move, since Skip(1) afterwards still
    // lands on the output pin.
    EXPECT_EQ(S_FALSE, pins->Skip(3));
    EXPECT_EQ(S_OK, pins->Skip(1));
    IPin* out[2] = {};
    ULONG fetched = 0;
    EXPECT_EQ(S_FALSE, pins->Next(2, out, &fetched));
    EXPECT_EQ((std::vector<IPin*>{output()}), Take(out, fetched));
    // Skip(0) succeeds even at the end, and any further Skip answers S_FALSE.
    EXPECT_EQ(S_OK, pins->Skip(0));
    EXPECT_EQ(S_FALSE, pins->Skip(1));
}

TEST_F(PinEnumeratorTest, CloneStartsWhereTheOriginalIs)
{
    ASSERT_EQ(S_OK, pins->Skip(1));
    IEnumPins* clone = nullptr;
    ASSERT_EQ(S_OK, pins->Clone(&clone));
    // The clone holds its own reference on the filter, which brings the count to 3.
    EXPECT_EQ(3u, RefCount(filter->BaseFilter()));

    IPin* out[2] = {};
    ULONG fetched = 0;
    EXPECT_EQ(S_FALSE, clone->Next(2, out, &fetched));
    EXPECT_EQ((std::vector<IPin*>{output()}), Take(out, fetched));
    EXPECT_EQ(0u, clone->Release());
    EXPECT_EQ(E_POINTER, pins->Clone(nullptr));
}

TEST_F(PinEnumeratorTest, ChangedPinSetPutsSkipAndCloneOutOfStep)
{
    // Raising the filter's pin version makes Skip and Clone report VFW_E_ENUM_OUT_OF_SYNC. Clone
    // also writes null into its out pointer, and Reset brings the enumerator back in step.
    filter->pinVersion = 2;
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, pins->Skip(1));
    IEnumPins* clone = pins;
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, pins->Clone(&clone));
    EXPECT_EQ(nullptr, clone);

    EXPECT_EQ(S_OK, pins->Reset());
    EXPECT_EQ(S_OK, pins->Skip(1));
}

TEST_F(PinEnumeratorTest, NextAfterAChangeStartsOverWithoutRepeatingPinsAlreadyGiven)
{
    IPin* out[2] = {};
    ULONG fetched = 0;
    ASSERT_EQ(S_OK, pins->Next(1, out, &fetched));
    EXPECT_EQ((std::vector<IPin*>{input()}), Take(out, fetched));

    filter->pinVersion = 2;
    // Next after the change starts over but leaves out the input pin it already gave, so only the
    // output pin comes back.
    EXPECT_EQ(S_FALSE, pins->Next(2, out, &fetched));
    EXPECT_EQ((std::vector<IPin*>{output()}), Take(out, fetched));
}

TEST_F(PinEnumeratorTest, PinVanishingDuringNextFailsAndKeepsNoReference)
{
    // A pin goes missing while Next runs. Nothing is handed out and fetched is 0, and the filter
    // count stays at 2, so no reference taken during the attempt is kept.
    filter->vanishedPin = 1;
    IPin* out[2] = {};
    ULONG fetched = 7;
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, pins->Next(2, out, &fetched));
    EXPECT_EQ(0u, fetched);
    EXPECT_EQ(nullptr, out[0]);
    EXPECT_EQ(2u, RefCount(filter->BaseFilter()));

    // The pin taken back was not handed out: it comes again once the set is whole.
    filter->vanishedPin = -1;
    EXPECT_EQ(S_OK, pins->Reset());
    EXPECT_EQ(S_OK, pins->Next(2, out, &fetched));
    EXPECT_EQ((std::vector<IPin*>{input(), output()}), Take(out, fetched));
}

}  // namespace
