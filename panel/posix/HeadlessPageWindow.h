// The page's window on platforms without the Windows controls: the headless view,
// attached to the page's controller while the page is active.
#pragma once

#include "panel/HeadlessPanelView.h"
#include "panel/PageWindow.h"

namespace corvane {

class HeadlessPageWindow final : public PageWindow, public HeadlessPanelView {
public:
    // Attaches itself to the page's controller and initialises the controls, as a
    // dialog does when it is created.
    HeadlessPageWindow(CBrivoPropPage& page, const RECT& rect);
    // Stops the timer and detaches, as a dialog does when it is destroyed.
    ~HeadlessPageWindow() override;

    void Show(UINT command) override { visible = command != SW_HIDE; }
    void Move(const RECT& rect) override;
    bool TranslateAccelerator(MSG*) override { return false; }
    // Counts the mark and tells the page.
    void MarkModified() override;

    bool visible = false;
    POINT origin{};

private:
    CBrivoPropPage& page;
};

}  // namespace corvane
