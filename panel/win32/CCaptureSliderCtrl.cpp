// The capturing trackbar: press and release are reported first, so that an edit's
// capture begins before the trackbar's first scroll notification and ends before
// the notifications it sends while it ends tracking.
#include "panel/win32/CCaptureSliderCtrl.h"

#include <commctrl.h>
#include <windowsx.h>

namespace corvane {

namespace {
// Identifies this subclass among any others on the same window.
constexpr UINT_PTR captureSubclassId = 0x43534C44;
}  // namespace

bool CCaptureSliderCtrl::Attach(HWND slider)
{
    Detach();
    if (!slider || !SetWindowSubclass(slider, SubclassProc, captureSubclassId, reinterpret_cast<DWORD_PTR>(this)))
        return false;
    window = slider;
    return true;
}

void CCaptureSliderCtrl::Detach()
{
    if (!window) return;
    RemoveWindowSubclass(window, SubclassProc, captureSubclassId);
    window = nullptr;
}

LRESULT CALLBACK CCaptureSliderCtrl::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                  DWORD_PTR data)
{
    auto* self = reinterpret_cast<CCaptureSliderCtrl*>(data);
    switch (message) {
    case WM_LBUTTONDOWN:
        if (self->sink)
            self->sink->OnSliderPressed(GetDlgCtrlID(hwnd), static_cast<UINT>(wParam), GET_X_LPARAM(lParam),
                                        GET_Y_LPARAM(lParam));
        break;
    case WM_LBUTTONUP:
        if (self->sink)
            self->sink->OnSliderReleased(GetDlgCtrlID(hwnd), static_cast<UINT>(wParam), GET_X_LPARAM(lParam),
                                         GET_Y_LPARAM(lParam));
        break;
    case WM_NCDESTROY: self->Detach(); break;
    default: break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace corvane
