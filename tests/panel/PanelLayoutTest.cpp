// The panel's placement and binding tables: every control lies inside the skin, no
// two controls overlap, and every control the behaviour drives has a place.
#include "panel/PanelLayout.h"

#include "effect/ParamTable.h"

#include <gtest/gtest.h>

#include <set>

using namespace corvane;

namespace {

// Rectangles are half-open and must overlap on both axes. For example, with a.x = 0 and width 10,
// and b.x = 10, the check b.x < a.x + a.width is 10 < 10, which is false, so edges that touch do
// not overlap.
bool Overlap(const ControlPlacement& a, const ControlPlacement& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The skin is 410 by 241. Each control's right and bottom edges may reach those limits but not
// pass them.
TEST(PanelLayoutTest, EveryControlLiesInsideTheSkin)
{
    for (const ControlPlacement& p : controlPlacements) {
        EXPECT_GE(p.x, 0) << p.controlId;
        EXPECT_GE(p.y, 0) << p.controlId;
        EXPECT_LE(p.x + p.width, 410) << p.controlId;
        EXPECT_LE(p.y + p.height, 241) << p.controlId;
    }
}

// Only the skin is flagged as bottom. It is left out of the pairs because every control lies on
// it. Each pair is checked in both orders, and a control is never paired with itself.
TEST(PanelLayoutTest, NoTwoControlsOverlapAndOnlyTheSkinLiesBelowThem)
{
    for (const ControlPlacement& a : controlPlacements) {
        EXPECT_EQ(a.bottom, a.controlId == IDC_SKIN) << a.controlId;
        for (const ControlPlacement& b : controlPlacements) {
            if (&a == &b || a.controlId == IDC_SKIN || b.controlId == IDC_SKIN) continue;
            EXPECT_FALSE(Overlap(a, b)) << a.controlId << " and " << b.controlId;
        }
    }
}

// The skin heads the placement table and covers the page from its origin. This matches the
// controller test, where the skin is first in the view's z-order.
TEST(PanelLayoutTest, SkinIsPlacedFirstAndCoversThePage)
{
    const ControlPlacement& skin = controlPlacements.front();
    EXPECT_EQ(skin.controlId, IDC_SKIN);
    EXPECT_EQ(skin.x, 0);
    EXPECT_EQ(skin.y, 0);
    EXPECT_EQ(skin.width, 410);
    EXPECT_EQ(skin.height, 241);
}

TEST(PanelLayoutTest, EachControlHasOnePlaceAndEveryBoundControlHasOne)
{
    std::set<int> ids;
    // insert returns false in second when the id is already present, which flags a duplicate
    // placement.
    for (const ControlPlacement& p : controlPlacements) EXPECT_TRUE(ids.insert(p.controlId).second) << p.controlId;
    for (const SliderBinding& slider : sliderBindings) EXPECT_NE(FindPlacement(slider.controlId), nullptr);
    for (const SwitchBinding& button : switchBindings) EXPECT_NE(FindPlacement(button.controlId), nullptr);
    for (int id : {IDC_WEB_SITE, IDC_ABOUT}) EXPECT_NE(FindPlacement(id), nullptr);
}

// The pan sliders lie across the page and the gain sliders up and down, from their
// rectangles alone.
TEST(PanelLayoutTest, SlidersLieAlongTheirLongerSide)
{
    const struct {
        int controlId;
        bool horizontal;
    } cases[] = {{IDC_LEFT_GAIN, false}, {IDC_RIGHT_GAIN, false}, {IDC_LEFT_PAN, true}, {IDC_RIGHT_PAN, true}};
    // Gain sliders must come out vertical and pan sliders horizontal, judged by IsHorizontal from
    // the binding alone.
    for (const auto& c : cases) {
        const SliderBinding* slider = FindSlider(c.controlId);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(c.horizontal, IsHorizontal(*slider)) << c.controlId;
    }
}

TEST(PanelLayoutTest, LinkedSlidersArePartnersOfEachOther)
{
    // For each linked slider, this finds the slider that drives its partner parameter. The two
    // must name each other, share a link parameter and have the same range, so a copied gain or a
    // mirrored pan of 50 minus the value stays within the partner's range.
    for (const SliderBinding& slider : sliderBindings) {
        if (slider.partner == noPartner) continue;
        const SliderBinding* partner = nullptr;
        for (const SliderBinding& other : sliderBindings)
            if (other.parameter == slider.partner) partner = &other;
        ASSERT_NE(partner, nullptr) << slider.controlId;
        EXPECT_EQ(partner->partner, slider.parameter);
        EXPECT_EQ(partner->linkParameter, slider.linkParameter);
        EXPECT_EQ(SliderMinimum(*partner), SliderMinimum(slider));
        EXPECT_EQ(SliderMaximum(*partner), SliderMaximum(slider));
    }
}

// The positions of a slider are its parameter's display values, so its range is the
// parameter's; a switch and a link drive switch parameters.
TEST(PanelLayoutTest, ControlsMatchTheParametersTheyDrive)
{
    // The slider's integer range must equal its parameter's float minimum and maximum, and its
    // link parameter must be a bool.
    for (const SliderBinding& slider : sliderBindings) {
        const MP_PARAMINFO& info = ParamTableRow(slider.parameter).info;
        EXPECT_EQ(info.mpType, MPT_FLOAT) << slider.controlId;
        EXPECT_EQ(info.mpdMinValue, static_cast<float>(SliderMinimum(slider))) << slider.controlId;
        EXPECT_EQ(info.mpdMaxValue, static_cast<float>(SliderMaximum(slider))) << slider.controlId;
        EXPECT_EQ(ParamTableRow(slider.linkParameter).info.mpType, MPT_BOOL) << slider.controlId;
    }
    // Each switch must drive a bool parameter.
    for (const SwitchBinding& button : switchBindings)
        EXPECT_EQ(ParamTableRow(button.parameter).info.mpType, MPT_BOOL) << button.controlId;
}

}  // namespace
