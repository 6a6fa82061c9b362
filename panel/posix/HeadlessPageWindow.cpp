// The native page window and the platform's answers for the page's size and caption.
#include "panel/posix/HeadlessPageWindow.h"

#include "panel/CBrivoPropPage.h"

#include <new>

namespace corvane {

std::unique_ptr<PageWindow> PageWindow::Create(CBrivoPropPage& page, HWND, const RECT& rect)
{
    return std::unique_ptr<PageWindow>(new (std::nothrow) HeadlessPageWindow(page, rect));
}

SIZE PageWindow::PageSize()
{
    // The dialog template's 273 x 148 units in its 8-point font come to the skin's
    // size at 96 dots per inch.
    return SIZE{skinWidth, skinHeight};
}

int PageWindow::LoadCaption(WCHAR* buffer, int capacity)
{
    static const WCHAR caption[] = PLATFORM_WIDE("Brivo");
    constexpr int length = sizeof(caption) / sizeof(caption[0]) - 1;
    if (!buffer || capacity <= length) return 0;
    for (int i = 0; i <= length; ++i) buffer[i] = caption[i];
    return length;
}

HeadlessPageWindow::HeadlessPageWindow(CBrivoPropPage& page, const RECT& rect) : page(page)
{
    origin = POINT{rect.left, rect.top};
    page.Controller().AttachView(this);
    page.Controller().OnInitDialog();
}

HeadlessPageWindow::~HeadlessPageWindow()
{
    page.Controller().OnDestroy();
    page.Controller().AttachView(nullptr);
}

void HeadlessPageWindow::Move(const RECT& rect) { origin = POINT{rect.left, rect.top}; }

void HeadlessPageWindow::MarkModified()
{
    HeadlessPanelView::MarkModified();
    page.SetModifiedFlag();
}

}  // namespace corvane
