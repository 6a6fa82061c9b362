// The property page as a COM object: identity, life cycle and live-object count,
// page information, page site, objects, and (natively, through its headless
// window) activation and the modified state.
#include "panel/CBrivoPropPage.h"
#include "panel/PanelFakes.h"
#include "support/ComTesting.h"

#include "base/CountedObject.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "panel/posix/HeadlessPageWindow.h"
#endif

using namespace corvane;

namespace {

// A page created the way the class factory does it: add a reference, query, release.
class PageTest : public LiveObjectTest {
protected:
    // Follows the class factory's order: the add-reference keeps the object alive while it is
    // queried, and after the release the only reference left is the one the query added, held in
    // page, which the first test checks is exactly one.
    void SetUp() override
    {
        LiveObjectTest::SetUp();
        IUnknown* identity = CreateBrivoPropPage(nullptr, nullptr);
        ASSERT_NE(identity, nullptr);
        identity->AddRef();
        void* out = nullptr;
        ASSERT_EQ(identity->QueryInterface(IID_IPropertyPage, &out), S_OK);
        identity->Release();
        page = static_cast<IPropertyPage*>(out);
    }

    // A test that already released the page sets it to null. Otherwise this last release must
    // reach zero, so any reference a test leaks fails here, and it must happen before the base
    // teardown.
    void TearDown() override
    {
        if (page) {
            EXPECT_EQ(page->Release(), 0u);
        }
        LiveObjectTest::TearDown();
    }

    IPropertyPage* page = nullptr;
};

TEST_F(PageTest, CreatorHoldsTheOnlyReferenceAfterTheFactorySequence) { EXPECT_EQ(RefCount(page), 1u); }

TEST_F(PageTest, AnswersItsPageInterfacesWithOneIdentity)
{
    CheckInterface(page, IID_IUnknown, true);
    CheckInterface(page, IID_IPropertyPage, true);
    CheckInterface(page, IID_IPropertyPage2, true);
    CheckInterface(page, IID_IPropertyPageSite, false);
    CheckInterface(page, IID_IMediaParams, false);

    // COM identity: IUnknown asked through different interfaces must be the same pointer. The
    // three releases bring the count back to the single fixture reference.
    IUnknown* a = QueryAs<IUnknown>(page, IID_IUnknown);
    IPropertyPage2* second = QueryAs<IPropertyPage2>(page, IID_IPropertyPage2);
    IUnknown* b = QueryAs<IUnknown>(second, IID_IUnknown);
    EXPECT_EQ(a, b);
    a->Release();
    b->Release();
    second->Release();
    EXPECT_EQ(RefCount(page), 1u);
}

TEST_F(PageTest, ReleasingTheLastReferenceLeavesTheLiveObjectCount)
{
    LONG before = LiveObjectCount();
    // The count falls by exactly one. Clearing page keeps TearDown from releasing it a second
    // time.
    EXPECT_EQ(page->Release(), 0u);
    page = nullptr;
    EXPECT_EQ(LiveObjectCount(), before - 1);
}

TEST_F(PageTest, PageInfoGivesTheCaptionAndThePageSize)
{
    EXPECT_EQ(page->GetPageInfo(nullptr), E_POINTER);
    PROPPAGEINFO info{};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_EQ(info.cb, sizeof(PROPPAGEINFO));
    ASSERT_NE(info.pszTitle, nullptr);
    // Compared element by element, with six elements including the terminator, so the check does
    // not depend on the width of the platform's wide-string functions.
    const WCHAR expected[] = {'B', 'r', 'i', 'v', 'o', 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(info.pszTitle[i], expected[i]) << i;
    // 273 x 148 dialog units at 6 x 13 pixels per 4 x 8 units: 409.5 x 240.5 pixels,
    // and never less than the 410 x 241 skin (a stand-in font may measure smaller).
    EXPECT_NEAR(info.size.cx, 410, 1);
    EXPECT_NEAR(info.size.cy, 241, 1);
    EXPECT_GE(info.size.cx, 410);
    EXPECT_GE(info.size.cy, 241);
    EXPECT_EQ(info.pszDocString, nullptr);
    EXPECT_EQ(info.pszHelpFile, nullptr);
    EXPECT_EQ(info.dwHelpContext, 0u);
    // The caller owns the title in PROPPAGEINFO and frees it with the task allocator.
    CoTaskMemFree(info.pszTitle);
}

TEST_F(PageTest, PageSiteIsSetOnceAndClearedWithNull)
{
    FakePageSite site, other;
    EXPECT_EQ(page->SetPageSite(&site), S_OK);
    // The fake starts at one reference of its own, so two means the page holds it. The refused
    // second site gains nothing, and clearing with null drops the page's reference.
    EXPECT_EQ(site.references, 2u);
    EXPECT_EQ(page->SetPageSite(&other), E_UNEXPECTED);
    EXPECT_EQ(other.references, 1u);
    EXPECT_EQ(page->SetPageSite(nullptr), S_OK);
    EXPECT_EQ(site.references, 1u);
}

TEST_F(PageTest, SetObjectsRefusesMissingPointersAndChangesNothing)
{
    FakeFilter filter;
    IUnknown* objects[] = {filter.Unknown()};
    ASSERT_EQ(page->SetObjects(1, objects), S_OK);
    ULONG held = filter.references;

    IUnknown* withHole[] = {nullptr};
    // Both failed calls must leave the held count unchanged, so the bound filter stays bound.
    // SetObjects(0, nullptr) then unbinds it back to its own single reference.
    EXPECT_EQ(page->SetObjects(1, nullptr), E_POINTER);
    EXPECT_EQ(page->SetObjects(1, withHole), E_POINTER);
    EXPECT_EQ(filter.references, held);

    EXPECT_EQ(page->SetObjects(0, nullptr), S_OK);
    EXPECT_EQ(filter.references, 1u);
}

TEST_F(PageTest, ReleasingTheBoundPageReleasesTheFilter)
{
    FakeFilter filter;
    IUnknown* objects[] = {filter.Unknown()};
    ASSERT_EQ(page->SetObjects(1, objects), S_OK);
    EXPECT_GT(filter.references, 1u);
    EXPECT_EQ(page->Release(), 0u);
    page = nullptr;
    EXPECT_EQ(filter.references, 1u);
}

TEST_F(PageTest, WindowOperationsNeedAnActivePage)
{
    RECT rect{0, 0, 410, 241};
    EXPECT_EQ(page->Deactivate(), E_UNEXPECTED);
    EXPECT_EQ(page->Show(SW_SHOW), E_UNEXPECTED);
    EXPECT_EQ(page->Move(&rect), E_UNEXPECTED);
    // On an inactive page the missing pointer is reported as E_POINTER, not as the inactive
    // E_UNEXPECTED. TranslateAccelerator with a real message answers S_FALSE, meaning it was not
    // handled.
    EXPECT_EQ(page->Move(nullptr), E_POINTER);
    EXPECT_EQ(page->Activate(nullptr, nullptr, FALSE), E_POINTER);
    EXPECT_EQ(page->TranslateAccelerator(nullptr), E_POINTER);
    MSG message{};
    EXPECT_EQ(page->TranslateAccelerator(&message), S_FALSE);
}

TEST_F(PageTest, NewPageIsCleanAndApplyKeepsItClean)
{
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    EXPECT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    EXPECT_EQ(page->Help(nullptr), E_NOTIMPL);
}

#ifndef _WIN32
// The headless window stands in for the dialog: these drive the page as a frame
// and a user would, natively.
class ActivePageTest : public PageTest {
protected:
    // The order is site, then objects, then activation. The rectangle's corner (7, 9) is what the
    // first active test expects as the window origin.
    void SetUp() override
    {
        PageTest::SetUp();
        ASSERT_EQ(page->SetPageSite(&site), S_OK);
        IUnknown* objects[] = {filter.Unknown()};
        ASSERT_EQ(page->SetObjects(1, objects), S_OK);
        RECT rect{7, 9, 600, 400};
        ASSERT_EQ(page->Activate(nullptr, &rect, FALSE), S_OK);
        // Natively the page's window is the headless one, so the downcast gives the tests direct
        // access to its sliders, timer and placement.
        auto* object = static_cast<CBrivoPropPage*>(page);
        window = dynamic_cast<HeadlessPageWindow*>(object->Window());
        ASSERT_NE(window, nullptr);
        controller = &object->Controller();
    }

    void TearDown() override
    {
        if (page) {
            // Unbinds the filter and the site before the base teardown's final release. Afterwards
            // each fake must be back at its own single reference.
            page->SetObjects(0, nullptr);
            page->SetPageSite(nullptr);
        }
        PageTest::TearDown();
        EXPECT_EQ(filter.references, 1u);
        EXPECT_EQ(site.references, 1u);
    }

    FakeFilter filter;
    FakePageSite site;
    HeadlessPageWindow* window = nullptr;
    PanelController* controller = nullptr;
};

TEST_F(ActivePageTest, ActivationPlacesTheControlsAndStartsTheRefresh)
{
    EXPECT_EQ(window->origin.x, 7);
    EXPECT_EQ(window->origin.y, 9);
    EXPECT_TRUE(window->Find(IDC_LEFT_PAN)->placed);
    EXPECT_TRUE(window->timerRunning);
    EXPECT_EQ(page->Activate(nullptr, nullptr, FALSE), E_POINTER);
    RECT rect{0, 0, 1, 1};
    // A second activation with a valid rectangle is refused because the page is already active.
    EXPECT_EQ(page->Activate(nullptr, &rect, FALSE), E_UNEXPECTED);

    filter.values[4] = 33.0f;  // PanL
    // A timer tick pulls the filter's values into the view, so 33.0 for PanL shows as slider
    // position 33.
    controller->OnTimer();
    EXPECT_EQ(window->SliderPosition(IDC_LEFT_PAN), 33);
}

TEST_F(ActivePageTest, ShowAndMoveReachTheWindow)
{
    EXPECT_EQ(page->Show(SW_SHOW), S_OK);
    EXPECT_TRUE(window->visible);
    EXPECT_EQ(page->Show(SW_HIDE), S_OK);
    EXPECT_FALSE(window->visible);
    RECT rect{20, 30, 40, 50};
    EXPECT_EQ(page->Move(&rect), S_OK);
    EXPECT_EQ(window->origin.x, 20);
    EXPECT_EQ(window->origin.y, 30);
}

TEST_F(ActivePageTest, AnEditMakesThePageDirtyAndTellsTheSiteOnce)
{
    window->SetSliderPosition(IDC_RIGHT_GAIN, 5);
    controller->OnSliderMoved(IDC_RIGHT_GAIN, false);
    // Moving the slider twice to the same spot still notifies the site only once, on the change
    // from clean to dirty. The value 5 reaches GainR at index 1.
    controller->OnSliderMoved(IDC_RIGHT_GAIN, false);
    EXPECT_EQ(page->IsPageDirty(), S_OK);
    ASSERT_EQ(site.statusChanges.size(), 1u);
    EXPECT_EQ(site.statusChanges[0], DWORD(PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE));
    EXPECT_EQ(filter.values[1], 5.0f);  // GainR

    EXPECT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
}

TEST_F(ActivePageTest, SliderCaptureReachesTheFilterThroughThePage)
{
    // The page object itself implements the capture sink. A press and release on the left gain
    // become begin and end edits for parameter 2, recorded with value 0.
    auto* sink = static_cast<ISliderCaptureSink*>(static_cast<CBrivoPropPage*>(page));
    sink->OnSliderPressed(IDC_LEFT_GAIN, 1, 3, 4);
    sink->OnSliderReleased(IDC_LEFT_GAIN, 0, 3, 4);
    std::vector<PanelCall> expected = {{"begin", 2, 0.0f}, {"end", 2, 0.0f}};  // GainL
    EXPECT_EQ(filter.Edits(), expected);
}

TEST_F(ActivePageTest, DeactivationStopsTheRefreshAndDetachesTheControls)
{
    EXPECT_EQ(page->Deactivate(), S_OK);
    EXPECT_EQ(static_cast<CBrivoPropPage*>(page)->Window(), nullptr);
    // With the page deactivated the controller has no view, so neither the tick nor the slider
    // move may reach the filter.
    controller->OnTimer();  // no view: nothing to show, nothing to crash on
    controller->OnSliderMoved(IDC_LEFT_PAN, true);
    EXPECT_TRUE(filter.Edits().empty());
    EXPECT_EQ(page->Deactivate(), E_UNEXPECTED);
}

TEST_F(ActivePageTest, ReleasingAnActivePageClosesItsWindow)
{
    // Releasing without deactivating must still reach zero. TearDown then skips unbinding, so its
    // reference checks show that this release itself let go of the filter and the site.
    EXPECT_EQ(page->Release(), 0u);
    page = nullptr;
}
#endif

}  // namespace
