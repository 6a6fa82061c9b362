// The Win32 page window: creates the dialog, routes its messages to the page's
// controller and carries out the controller's requests on the real controls.
#include "panel/win32/Win32PageWindow.h"

#include "panel/CBrivoPropPage.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace corvane {

namespace {

// Reads one sz_Or_Ord field of a dialog template; returns the address after it and,
// for a string, its text.
const WORD* SkipTemplateString(const WORD* at, const WCHAR** text = nullptr)
{
    if (*at == 0xFFFF) return at + 2;
    if (text) *text = reinterpret_cast<const WCHAR*>(at);
    while (*at) ++at;
    return at + 1;
}

// What the dialog manager needs to size template 200: its size in dialog units and
// the font it is laid out in.
struct TemplateMetrics {
    short cx = 0;
    short cy = 0;
    WORD pointSize = 8;
    WORD weight = 0;
    BYTE italic = 0;
    BYTE charset = DEFAULT_CHARSET;
    const WCHAR* face = L"MS Sans Serif";
};

bool ReadTemplateMetrics(TemplateMetrics* metrics)
{
    HINSTANCE module = Win32PageWindow::ResourceModule();
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(IDD_BRIVO_PAGE), MAKEINTRESOURCEW(5));  // RT_DIALOG
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const auto* words = loaded ? static_cast<const WORD*>(LockResource(loaded)) : nullptr;
    if (!words || words[0] != 1 || words[1] != 0xFFFF) return false;  // not a DIALOGEX
    // dlgVer, signature, helpID, exStyle, style, cDlgItems, x, y, cx, cy
    DWORD style = 0;
    std::memcpy(&style, words + 6, sizeof(style));
    metrics->cx = static_cast<short>(words[11]);
    metrics->cy = static_cast<short>(words[12]);
    const WORD* at = words + 13;
    at = SkipTemplateString(at);  // menu
    at = SkipTemplateString(at);  // window class
    at = SkipTemplateString(at);  // title
    if (style & DS_SETFONT) {
        metrics->pointSize = at[0];
        metrics->weight = at[1];
        metrics->italic = LOBYTE(at[2]);
        metrics->charset = HIBYTE(at[2]);
        SkipTemplateString(at + 3, &metrics->face);
    }
    return true;
}

}  // namespace

HINSTANCE Win32PageWindow::ResourceModule()
{
    // The module this code is linked into (Brivo.dll, or a test program) holds the resources.
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&Win32PageWindow::ResourceModule), &module);
    return module;
}

std::unique_ptr<PageWindow> PageWindow::Create(CBrivoPropPage& page, HWND parent, const RECT& rect)
{
    std::unique_ptr<Win32PageWindow> window(new (std::nothrow) Win32PageWindow(page));
    if (!window || !window->Create(parent, rect)) return nullptr;
    return window;
}

SIZE PageWindow::PageSize()
{
    // The dialog manager's conversion: the font's average character width and height
    // are the base units, 4 horizontal and 8 vertical dialog units to a base unit. At
    // 96 dots per inch this is the skin's size; a font with other metrics (a stand-in
    // for the template's face) must still leave room for the whole skin, whose
    // controls are placed in pixels.
    SIZE size{skinWidth, skinHeight};
    TemplateMetrics metrics;
    if (!ReadTemplateMetrics(&metrics)) return size;
    HDC screen = GetDC(nullptr);
    if (!screen) return size;
    int height = -MulDiv(metrics.pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
    HFONT font = CreateFontW(height, 0, 0, 0, metrics.weight, metrics.italic, FALSE, FALSE, metrics.charset,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, metrics.face);
    if (font) {
        HGDIOBJ previous = SelectObject(screen, font);
        TEXTMETRICW text{};
        SIZE alphabet{};
        static const WCHAR letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        if (GetTextMetricsW(screen, &text) && GetTextExtentPoint32W(screen, letters, 52, &alphabet)) {
            int baseX = (alphabet.cx / 26 + 1) / 2;
            int baseY = text.tmHeight;
            size.cx = std::max<LONG>(skinWidth, MulDiv(metrics.cx, baseX, 4));
            size.cy = std::max<LONG>(skinHeight, MulDiv(metrics.cy, baseY, 8));
        }
        SelectObject(screen, previous);
        DeleteObject(font);
    }
    ReleaseDC(nullptr, screen);
    return size;
}

int PageWindow::LoadCaption(WCHAR* buffer, int capacity)
{
    if (!buffer || capacity <= 0) return 0;
    int length = LoadStringW(Win32PageWindow::ResourceModule(), IDS_PAGE_CAPTION, buffer, capacity);
    // LoadString cuts a text that does not fit; a cut caption counts as unreadable.
    return length > 0 && length < capacity - 1 ? length : 0;
}

Win32PageWindow::Win32PageWindow(CBrivoPropPage& page) : page(page)
{
    for (std::size_t i = 0; i < sliderBindings.size(); ++i)
        sliders.push_back(std::make_unique<CCaptureSliderCtrl>(&page));
}

Win32PageWindow::~Win32PageWindow()
{
    if (dialog) DestroyWindow(dialog);
    if (aboutIcon) DestroyIcon(aboutIcon);
}

bool Win32PageWindow::Create(HWND parent, const RECT& rect)
{
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    HWND created = CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(IDD_BRIVO_PAGE), parent, DialogProc,
                                      reinterpret_cast<LPARAM>(this));
    if (!created) return false;
    // The frame's rectangle may be larger than the page; the page keeps its own size.
    SIZE size = PageSize();
    SetWindowPos(created, nullptr, rect.left, rect.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

INT_PTR CALLBACK Win32PageWindow::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<Win32PageWindow*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        self->OnInitDialog(hwnd);
        return TRUE;
    }
    auto* self = reinterpret_cast<Win32PageWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    return self ? self->OnMessage(message, wParam, lParam) : FALSE;
}

void Win32PageWindow::OnInitDialog(HWND hwnd)
{
    dialog = hwnd;
    for (std::size_t i = 0; i < sliderBindings.size(); ++i)
        sliders[i]->Attach(GetDlgItem(hwnd, sliderBindings[i].controlId));
    page.Controller().AttachView(this);
    page.Controller().OnInitDialog();
}

void Win32PageWindow::OnDestroy()
{
    page.Controller().OnDestroy();
    page.Controller().AttachView(nullptr);
    SetWindowLongPtrW(dialog, DWLP_USER, 0);
    dialog = nullptr;
}

INT_PTR Win32PageWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    PanelController& controller = page.Controller();
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        switch (LOWORD(wParam)) {
        case IDC_BYPASS:
        case IDC_GAIN_LINK:
        case IDC_PAN_LINK: controller.OnSwitchClicked(LOWORD(wParam)); return TRUE;
        case IDC_WEB_SITE: controller.OnWebSite(); return TRUE;
        case IDC_ABOUT: controller.OnAbout(); return TRUE;
        default: return FALSE;
        }
    case WM_HSCROLL:
    case WM_VSCROLL:
        // Only control notifications carry the sending control; a window scroll bar sends none.
        if (lParam) controller.OnSliderMoved(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)), message == WM_HSCROLL);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // Trackbars ask for their background here: black, like the wells under them.
        if (FindSlider(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)))) {
            SetBkColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
            return reinterpret_cast<INT_PTR>(GetStockObject(BLACK_BRUSH));
        }
        return FALSE;
    case WM_TIMER: controller.OnTimer(); return FALSE;  // and on to default processing
    case WM_DESTROY: OnDestroy(); return FALSE;
    default: return FALSE;
    }
}

void Win32PageWindow::Show(UINT command)
{
    if (dialog) ShowWindow(dialog, static_cast<int>(command));
}

void Win32PageWindow::Move(const RECT& rect)
{
    if (dialog) SetWindowPos(dialog, nullptr, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Win32PageWindow::TranslateAccelerator(MSG* message)
{
    if (!dialog || !message) return false;
    if (message->hwnd != dialog && !IsChild(dialog, message->hwnd)) return false;
    return IsDialogMessageW(dialog, message) != FALSE;
}

void Win32PageWindow::PlaceControl(const ControlPlacement& placement)
{
    HWND control = GetDlgItem(dialog, placement.controlId);
    if (!control) return;
    // The skin lies under every other control and is clipped to what they leave free,
    // so it cannot paint over them whatever order the window system paints siblings
    // in. A transparent sibling would not clip it, so the controls over the skin are
    // made opaque; the sliders paint their background black, like the wells they cover.
    if (placement.bottom)
        SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) | WS_CLIPSIBLINGS);
    else
        SetWindowLongPtrW(control, GWL_EXSTYLE, GetWindowLongPtrW(control, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_TRANSPARENT));
    SetWindowPos(control, placement.bottom ? HWND_BOTTOM : HWND_TOP, placement.x, placement.y, placement.width,
                 placement.height, SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void Win32PageWindow::SetSliderRange(int controlId, int minimum, int maximum)
{
    SendDlgItemMessageW(dialog, controlId, TBM_SETRANGEMIN, FALSE, minimum);
    SendDlgItemMessageW(dialog, controlId, TBM_SETRANGEMAX, TRUE, maximum);
}

int Win32PageWindow::SliderPosition(int controlId)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, controlId, TBM_GETPOS, 0, 0));
}

void Win32PageWindow::SetSliderPosition(int controlId, int position)
{
    SendDlgItemMessageW(dialog, controlId, TBM_SETPOS, TRUE, position);
}

bool Win32PageWindow::IsChecked(int controlId) { return IsDlgButtonChecked(dialog, controlId) == BST_CHECKED; }

void Win32PageWindow::SetChecked(int controlId, bool checked)
{
    CheckDlgButton(dialog, controlId, checked ? BST_CHECKED : BST_UNCHECKED);
}

void Win32PageWindow::ShowAboutIcon()
{
    if (!aboutIcon)
        aboutIcon = static_cast<HICON>(
            LoadImageW(ResourceModule(), MAKEINTRESOURCEW(IDI_BRIVO_ICON), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
    // Without the icon the button simply shows no image.
    if (aboutIcon) SendDlgItemMessageW(dialog, IDC_ABOUT, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(aboutIcon));
}

void Win32PageWindow::StartTimer(UINT timerId, UINT periodMs) { SetTimer(dialog, timerId, periodMs, nullptr); }

void Win32PageWindow::StopTimer(UINT timerId) { KillTimer(dialog, timerId); }

void Win32PageWindow::MarkModified() { page.SetModifiedFlag(); }

void Win32PageWindow::OpenWebSite(const char* address, int showCommand)
{
    ShellExecuteA(dialog, "open", address, nullptr, nullptr, showCommand);
}

void Win32PageWindow::ShowMessage(const char* caption, const char* text, UINT style)
{
    MessageBoxA(dialog, text, caption, style);
}

}  // namespace corvane
