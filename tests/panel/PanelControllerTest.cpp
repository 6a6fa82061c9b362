// The panel's behaviour driven through a headless view, against a fake filter that
// records the panel's calls.
#include "panel/HeadlessPanelView.h"
#include "panel/PanelController.h"
#include "panel/PanelFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace corvane;

namespace {

// Parameter indices.
constexpr DWORD Enabled = 0, GainR = 1, GainL = 2, PanR = 3, PanL = 4, XGain = 5, XPan = 6;

// Builds the journal entries the fake filter records for OnCaptureBegin, OnValuesChanged and
// OnCaptureEnd, so that expected edit sequences compare through PanelCall::operator==. Begin and
// End carry 0.0f because the fake logs those entries with its default value.
PanelCall Begin(DWORD index) { return {"begin", index, 0.0f}; }
PanelCall Values(DWORD index, float value) { return {"values", index, value}; }
PanelCall End(DWORD index) { return {"end", index, 0.0f}; }

// A shown page: the view attached and initialised, bound to one fake filter.
class PanelControllerTest : public ::testing::Test {
protected:
    // The view is attached before OnInitDialog because initialisation places the controls and
    // starts the timer through it. Tests that need a filter bind it afterwards.
    void SetUp() override
    {
        controller.AttachView(&view);
        controller.OnInitDialog();
    }

    // Hands the page a one-element object array, as a host does. The fakes start at one reference,
    // so the binding tests can read how many the controller took.
    void Bind(IUnknown* object)
    {
        IUnknown* objects[] = {object};
        controller.OnObjectsChanged(objects, 1);
    }

    // The user moves a slider to a position; the trackbar then reports the move
    // with a scroll message of its own orientation.
    void MoveSlider(int controlId, int position)
    {
        // The position is set on the view first because the edit sent on the move carries the
        // view's slider position.
        view.SetSliderPosition(controlId, position);
        const SliderBinding* slider = FindSlider(controlId);
        // IsHorizontal works from the binding alone, so the scroll message always matches the
        // slider's orientation. A mismatched message sends no edit, as
        // ScrollMessagesCountOnlyForSlidersOfTheirOrientation shows.
        controller.OnSliderMoved(controlId, IsHorizontal(*slider));
    }

    // The user clicks a push-like check box, which toggles before it notifies.
    void ClickSwitch(int controlId)
    {
        // The check state is flipped before the notification, so the controller reads the new
        // state.
        view.SetChecked(controlId, !view.IsChecked(controlId));
        controller.OnSwitchClicked(controlId);
    }

    FakeFilter filter;  // declared first: outlives the controller that holds it
    // The controller holds this view through AttachView. Members are destroyed in reverse order,
    // so the view and the filter both outlive the controller.
    HeadlessPanelView view;
    PanelController controller;
};

TEST_F(PanelControllerTest, InitialisingPlacesEveryControlSetsRangesIconAndStartsTheTimer)
{
    for (const ControlPlacement& placement : controlPlacements) {
        const HeadlessPanelView::Control* control = view.Find(placement.controlId);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->placed) << placement.controlId;
    }
    EXPECT_EQ(view.ZOrder().front(), IDC_SKIN);
    struct Range {
        int controlId;
        int maximum;
    };
    // Gains span 0 to 20 and pans 0 to 50. PanelLayoutTest checks that these ranges match the
    // parameters' own minimum and maximum.
    for (const Range& range :
         {Range{IDC_LEFT_GAIN, 20}, Range{IDC_RIGHT_GAIN, 20}, Range{IDC_LEFT_PAN, 50}, Range{IDC_RIGHT_PAN, 50}}) {
        EXPECT_EQ(view.Find(range.controlId)->minimum, 0) << range.controlId;
        EXPECT_EQ(view.Find(range.controlId)->maximum, range.maximum) << range.controlId;
    }
    EXPECT_TRUE(view.aboutIconShown);
    EXPECT_TRUE(view.timerRunning);
    EXPECT_EQ(view.timerId, 0u);
    EXPECT_EQ(view.timerPeriodMs, 25u);

    // OnDestroy stops the timer that OnInitDialog started.
    controller.OnDestroy();
    EXPECT_FALSE(view.timerRunning);
}

TEST_F(PanelControllerTest, ControlsShowNothingUntilTheFirstTick)
{
    // Binding alone pushes nothing to the view. The slider stays at 0 until a tick reads the value
    // 7.
    Bind(filter.Unknown());
    filter.values[GainL] = 7.0f;
    EXPECT_EQ(view.SliderPosition(IDC_LEFT_GAIN), 0);
    controller.OnTimer();
    EXPECT_EQ(view.SliderPosition(IDC_LEFT_GAIN), 7);
}

TEST_F(PanelControllerTest, EveryTickReadsTheSevenParametersInDisplayOrder)
{
    Bind(filter.Unknown());
    // Reads are logged only after Bind, so the journal's "get" entries come from the two ticks
    // alone.
    filter.logReads = true;
    controller.OnTimer();
    controller.OnTimer();
    std::vector<PanelCall> reads;
    for (const PanelCall& call : *filter.journal)
        if (call.what == "get") reads.push_back(call);
    std::vector<DWORD> order = {GainL, GainR, PanL, PanR, Enabled, XGain, XPan};
    ASSERT_EQ(reads.size(), 2 * order.size());
    // Two ticks give 14 reads. i % 7 maps each read to its place in the order, so read 9 must be
    // GainR.
    for (size_t i = 0; i < reads.size(); ++i) EXPECT_EQ(reads[i].index, order[i % order.size()]) << i;
}

TEST_F(PanelControllerTest, SlidersShowValuesTruncatedTowardZero)
{
    struct Case {
        DWORD parameter;
        float value;
        int controlId;
        int position;
    };
    const Case cases[] = {
        {GainL, 12.7f, IDC_LEFT_GAIN, 12},   // truncated, not rounded to 13
        {GainR, 0.0f, IDC_RIGHT_GAIN, 0},    // the top of the well
        {GainR, 20.0f, IDC_RIGHT_GAIN, 20},  // the bottom of the well
        {PanL, 49.99f, IDC_LEFT_PAN, 49},   {PanR, 0.5f, IDC_RIGHT_PAN, 0},
        {GainL, -0.9f, IDC_LEFT_GAIN, 0},    // toward zero, and the slider stays in range
        {GainR, 30.0f, IDC_RIGHT_GAIN, 20},  // beyond the range: the slider stops at its end
    };
    // Every case runs against the same bound filter, and each tick reads all seven parameters.
    // Earlier values therefore persist, but each case checks only its own control.
    Bind(filter.Unknown());
    for (const Case& c : cases) {
        filter.values[c.parameter] = c.value;
        controller.OnTimer();
        EXPECT_EQ(view.SliderPosition(c.controlId), c.position) << "value " << c.value;
    }
}

TEST_F(PanelControllerTest, AutomatedSwitchParametersCheckTheirSwitchesWithinOneTick)
{
    struct Case {
        DWORD parameter;
        int controlId;
        float value;
        bool checked;
    };
    const Case cases[] = {
        {Enabled, IDC_BYPASS, 1.0f, true},   {Enabled, IDC_BYPASS, 0.0f, false}, {XGain, IDC_GAIN_LINK, 0.0f, false},
        {XGain, IDC_GAIN_LINK, 0.3f, true},  {XPan, IDC_PAN_LINK, 0.0f, false},  {XPan, IDC_PAN_LINK, 1.0f, true},
        {Enabled, IDC_BYPASS, -0.0f, false},  // negative zero equals 0.0
    };
    // The cases run in sequence, so each sets its switch from the previous state. For example,
    // XGain starts on, and the 0.0 case unchecks it. Any nonzero value, such as 0.3, checks the
    // switch.
    Bind(filter.Unknown());
    for (const Case& c : cases) {
        filter.values[c.parameter] = c.value;
        controller.OnTimer();
        EXPECT_EQ(view.IsChecked(c.controlId), c.checked) << "parameter " << c.parameter << " value " << c.value;
    }
}

TEST_F(PanelControllerTest, AFailedReadLeavesTheControlsAsTheyAre)
{
    Bind(filter.Unknown());
    // The first tick shows the neutral values: left gain 10 and bypass unchecked. The second tick
    // fails its reads, so the controls keep those values even though the filter now holds 3 and 1.
    controller.OnTimer();
    filter.values[GainL] = 3.0f;
    filter.values[Enabled] = 1.0f;
    filter.failingReads = true;
    controller.OnTimer();
    EXPECT_EQ(view.SliderPosition(IDC_LEFT_GAIN), 10);
    EXPECT_FALSE(view.IsChecked(IDC_BYPASS));
}

TEST_F(PanelControllerTest, LinkedPanSliderGivesThePartnerFiftyMinusTheValue)
{
    Bind(filter.Unknown());
    // The pan link starts on. Moving the left pan to 10 reports the moved parameter first, then
    // its partner.
    MoveSlider(IDC_LEFT_PAN, 10);
    // 50 - 10 = 40 for the right pan.
    EXPECT_EQ(filter.Edits(), (std::vector<PanelCall>{Values(PanL, 10.0f), Values(PanR, 40.0f)}));
    EXPECT_EQ(filter.values[PanL], 10.0f);
    EXPECT_EQ(filter.values[PanR], 40.0f);

    view.SetSliderPosition(IDC_RIGHT_PAN, 0);  // the partner is moved by the refresh, not by the edit
    controller.OnTimer();
    EXPECT_EQ(view.SliderPosition(IDC_RIGHT_PAN), 40);
}

TEST_F(PanelControllerTest, GainSlidersFollowTheGainLink)
{
    struct Case {
        const char* name;
        float link;
        int controlId;
        std::vector<PanelCall> edits;
    };
    const Case cases[] = {
        {"linked right", 1.0f, IDC_RIGHT_GAIN, {Values(GainR, 15.0f), Values(GainL, 15.0f)}},
        {"linked left", 1.0f, IDC_LEFT_GAIN, {Values(GainL, 15.0f), Values(GainR, 15.0f)}},
        {"unlinked right", 0.0f, IDC_RIGHT_GAIN, {Values(GainR, 15.0f)}},
    };
    // Each case binds a fresh filter. Rebinding replaces the previous binding.
    for (const Case& c : cases) {
        FakeFilter fresh;
        fresh.values[XGain] = c.link;
        Bind(fresh.Unknown());
        MoveSlider(c.controlId, 15);
        EXPECT_EQ(fresh.Edits(), c.edits) << c.name;
        // Unbinding before the loop body ends releases the controller's references while the
        // filter still exists.
        controller.OnObjectsChanged(nullptr, 0);
    }
}

TEST_F(PanelControllerTest, UnlinkedPanSliderChangesOnlyItsOwnParameter)
{
    // With the pan link off, the move reaches no partner.
    filter.values[XPan] = 0.0f;
    Bind(filter.Unknown());
    MoveSlider(IDC_RIGHT_PAN, 35);
    EXPECT_EQ(filter.Edits(), (std::vector<PanelCall>{Values(PanR, 35.0f)}));
}

TEST_F(PanelControllerTest, AMouseDragFramesTheDraggedParameterWithOneCapture)
{
    Bind(filter.Unknown());
    // The press opens a capture for the dragged parameter only, never its partner. Each move sends
    // both values, for example 14 and 50 - 14 = 36. The release closes the capture. The later
    // notification sends values again with no capture around them.
    controller.OnSliderPressed(IDC_LEFT_PAN);
    MoveSlider(IDC_LEFT_PAN, 12);
    MoveSlider(IDC_LEFT_PAN, 14);
    controller.OnSliderReleased(IDC_LEFT_PAN);
    MoveSlider(IDC_LEFT_PAN, 14);  // the trackbar's own end-of-tracking notification
    EXPECT_EQ(filter.Edits(),
              (std::vector<PanelCall>{Begin(PanL), Values(PanL, 12.0f), Values(PanR, 38.0f), Values(PanL, 14.0f),
                                      Values(PanR, 36.0f), End(PanL), Values(PanL, 14.0f), Values(PanR, 36.0f)}));
}

TEST_F(PanelControllerTest, KeyboardMovesSendOnlyValues)
{
    // The gain link is off, so only GainR changes. Moves with no press send values without begin
    // or end.
    filter.values[XGain] = 0.0f;
    Bind(filter.Unknown());
    MoveSlider(IDC_RIGHT_GAIN, 11);
    MoveSlider(IDC_RIGHT_GAIN, 12);
    EXPECT_EQ(filter.Edits(), (std::vector<PanelCall>{Values(GainR, 11.0f), Values(GainR, 12.0f)}));
}

TEST_F(PanelControllerTest, CaptureOnlyConcernsTheFourSliders)
{
    Bind(filter.Unknown());
    // The switches, the skin, the about button and an unknown id such as 4242 are not sliders, so
    // press and release send nothing for them.
    for (int controlId : {IDC_BYPASS, IDC_SKIN, IDC_ABOUT, 4242}) {
        controller.OnSliderPressed(controlId);
        controller.OnSliderReleased(controlId);
    }
    EXPECT_TRUE(filter.Edits().empty());
}

TEST_F(PanelControllerTest, ScrollMessagesCountOnlyForSlidersOfTheirOrientation)
{
    Bind(filter.Unknown());
    view.SetSliderPosition(IDC_LEFT_GAIN, 5);
    // Each of these three messages sends no edit. Each still marks the page modified, which gives
    // the count of 3.
    controller.OnSliderMoved(IDC_LEFT_GAIN, true);  // a horizontal message from a vertical slider
    view.SetSliderPosition(IDC_LEFT_PAN, 5);
    controller.OnSliderMoved(IDC_LEFT_PAN, false);
    controller.OnSliderMoved(IDC_BYPASS, true);
    EXPECT_TRUE(filter.Edits().empty());
    EXPECT_EQ(view.modifiedMarks, 3);
}

TEST_F(PanelControllerTest, EachSwitchClickSendsCaptureValueAndEndForItsParameter)
{
    struct Case {
        int controlId;
        DWORD parameter;
    };
    const Case cases[] = {{IDC_BYPASS, Enabled}, {IDC_GAIN_LINK, XGain}, {IDC_PAN_LINK, XPan}};
    Bind(filter.Unknown());
    for (const Case& c : cases) {
        // Clearing the shared journal limits Edits to this case. Forcing the switch unchecked
        // gives a known start, so the first click sends 1.0 and the second sends 0.0.
        filter.journal->clear();
        view.SetChecked(c.controlId, false);
        ClickSwitch(c.controlId);
        ClickSwitch(c.controlId);
        EXPECT_EQ(filter.Edits(),
                  (std::vector<PanelCall>{Begin(c.parameter), Values(c.parameter, 1.0f), End(c.parameter),
                                          Begin(c.parameter), Values(c.parameter, 0.0f), End(c.parameter)}))
            << c.controlId;
    }
    // Three switches with two clicks each give six marks. The mark count is not reset between
    // cases.
    EXPECT_EQ(view.modifiedMarks, 6);
}

TEST_F(PanelControllerTest, CheckedBypassSetsEnabledToOne)
{
    Bind(filter.Unknown());
    // Checking IDC_BYPASS writes 1.0 to parameter 0. The fake's OnValuesChanged stores it in
    // values.
    ClickSwitch(IDC_BYPASS);
    EXPECT_EQ(filter.values[Enabled], 1.0f);
}

TEST_F(PanelControllerTest, UnboundPageOnlyMarksItselfModified)
{
    // Unbound, the tick changes nothing, so the slider keeps the 10 that MoveSlider set. Only the
    // move and the click mark the page modified; press and release add no mark.
    controller.OnTimer();
    MoveSlider(IDC_LEFT_PAN, 10);
    controller.OnSliderPressed(IDC_LEFT_PAN);
    controller.OnSliderReleased(IDC_LEFT_PAN);
    ClickSwitch(IDC_BYPASS);
    EXPECT_EQ(view.modifiedMarks, 2);
    EXPECT_EQ(view.SliderPosition(IDC_LEFT_PAN), 10);
    EXPECT_TRUE(filter.journal->empty());
}

TEST_F(PanelControllerTest, FilterWithoutCallbackIsShownButNotEdited)
{
    // This fake refuses IParamUiCallback. The page still binds and shows values, but no edit
    // reaches the filter, and GainR keeps 17.
    FakeFilter readOnly(nullptr, false);
    readOnly.values[GainR] = 17.0f;
    Bind(readOnly.Unknown());
    EXPECT_TRUE(controller.IsBound());
    controller.OnTimer();
    EXPECT_EQ(view.SliderPosition(IDC_RIGHT_GAIN), 17);

    MoveSlider(IDC_RIGHT_GAIN, 3);
    ClickSwitch(IDC_PAN_LINK);
    controller.OnSliderPressed(IDC_RIGHT_GAIN);
    EXPECT_TRUE(readOnly.Edits().empty());
    EXPECT_EQ(readOnly.values[GainR], 17.0f);
    // The slider move and the switch click give the two marks. The press adds none.
    EXPECT_EQ(view.modifiedMarks, 2);
    controller.OnObjectsChanged(nullptr, 0);
    // After unbinding, the count is back to the test's own single reference.
    EXPECT_EQ(readOnly.references, 1u);
}

TEST_F(PanelControllerTest, BindingKeepsTheFirstObjectAnsweringMediaParams)
{
    PlainObject host;
    FakeFilter second;
    IUnknown* objects[] = {&host, filter.Unknown(), second.Unknown()};
    // The host object answers only IUnknown and is passed over. The walk keeps the first object
    // that answers IMediaParams.
    controller.OnObjectsChanged(objects, 3);
    EXPECT_TRUE(controller.IsBound());
    EXPECT_EQ(filter.references, 3u);  // IMediaParams and IParamUiCallback held
    EXPECT_EQ(second.references, 1u);  // the walk stopped before it
    EXPECT_EQ(host.references, 1u);

    // Edits go to the bound filter only.
    MoveSlider(IDC_RIGHT_GAIN, 4);
    EXPECT_FALSE(filter.Edits().empty());
    EXPECT_TRUE(second.Edits().empty());
}

TEST_F(PanelControllerTest, NewObjectsReleaseTheOldReferencesBeforeAcquiringNewOnes)
{
    std::vector<PanelCall> journal;
    // Both fakes log into one journal, so the releases and the query can be ordered against each
    // other.
    FakeFilter first(&journal), second(&journal);
    Bind(first.Unknown());
    journal.clear();
    Bind(second.Unknown());
    ASSERT_GE(journal.size(), 3u);
    // The two releases drop the first filter's IMediaParams and callback references. Only then is
    // the second filter queried.
    EXPECT_EQ(journal[0].what, "release");
    EXPECT_EQ(journal[1].what, "release");
    EXPECT_EQ(journal[2].what, "query-params");
    EXPECT_EQ(first.references, 1u);
    EXPECT_EQ(second.references, 3u);
    // Unbinds while first and second still exist.
    controller.OnObjectsChanged(nullptr, 0);
}

TEST_F(PanelControllerTest, NoObjectsLeaveThePageUnbound)
{
    Bind(filter.Unknown());
    // Unbinding releases both references the controller held.
    controller.OnObjectsChanged(nullptr, 0);
    EXPECT_FALSE(controller.IsBound());
    EXPECT_EQ(filter.references, 1u);

    PlainObject host;
    // An object without IMediaParams leaves the page unbound, and its count is unchanged.
    Bind(&host);
    EXPECT_FALSE(controller.IsBound());
    EXPECT_EQ(host.references, 1u);
}

TEST_F(PanelControllerTest, DestroyingTheControllerReleasesTheFilter)
{
    FakeFilter held;
    {
        // This controller has no view attached. Its destructor alone drops the count from 3 back
        // to 1.
        PanelController other;
        IUnknown* objects[] = {held.Unknown()};
        other.OnObjectsChanged(objects, 1);
        EXPECT_EQ(held.references, 3u);
    }
    EXPECT_EQ(held.references, 1u);
}

TEST_F(PanelControllerTest, WebSiteAndAboutBoxLeaveThePageUnmodified)
{
    Bind(filter.Unknown());
    // Neither action marks the page modified or sends an edit.
    controller.OnWebSite();
    controller.OnAbout();
    ASSERT_EQ(view.webSitesOpened.size(), 1u);
    EXPECT_EQ(view.webSitesOpened[0], webSiteAddress);
    EXPECT_EQ(view.webSiteShowCommand, 1);  // SW_SHOWNORMAL: the browser's window is shown
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].caption, "About Corvane");
    EXPECT_EQ(view.messages[0].style, 0x40u);  // MB_OK | MB_ICONINFORMATION
    const std::string& text = view.messages[0].text;
    // rfind(prefix, 0) can only match at position 0, so comparing the result with 0 is a
    // starts-with check.
    EXPECT_EQ(text.rfind("    Corvane    \n     v.1.0.1.0    \n", 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);  // four lines
    EXPECT_EQ(view.modifiedMarks, 0);
    EXPECT_TRUE(filter.Edits().empty());
}

}  // namespace
