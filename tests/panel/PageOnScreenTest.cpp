// The page on a real (virtual) display under the Windows runtime: the property page
// of a real filter, shown in a frame window the way a host's property frame shows it,
// with real trackbars, buttons and timer. Run by run-on-display.sh, which provides the
// display; the first argument after the test flags names the screenshot to write.
#include "filter/CrossFeedFilter.h"
#include "panel/CBrivoPropPage.h"
#include "panel/PanelLayout.h"
#include "platform/hostext.h"
#include "platform/medparam.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr DWORD Enabled = 0, GainR = 1, GainL = 2, PanR = 3, PanL = 4, XPan = 6;

std::string screenshotPath;

// The host's side of the panel's edits, as the filter passes them on.
class RecordingHostCallback final : public IParamUiCallback {
public:
    struct Call {
        char what;  // 'b' capture begins, 'v' value, 'e' capture ends
        DWORD index;
        float value;
    };

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IParamUiCallback)) return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE OnCaptureBegin(DWORD* indices, DWORD count) override
    {
        for (DWORD i = 0; i < count; ++i) calls.push_back({'b', indices[i], 0.0f});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnValuesChanged(DWORD* indices, DWORD count, float* values) override
    {
        for (DWORD i = 0; i < count; ++i) calls.push_back({'v', indices[i], values[i]});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnCaptureEnd(DWORD* indices, DWORD count) override
    {
        for (DWORD i = 0; i < count; ++i) calls.push_back({'e', indices[i], 0.0f});
        return S_OK;
    }

    ULONG references = 1;
    std::vector<Call> calls;
};

// Runs the thread's messages (the page's timer among them) until done() holds or a
// generous limit passes; returns done().
bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = 5000)
{
    DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done()) return true;
        if (GetTickCount() - start > limitMs) return false;
        Sleep(5);
    }
}

void Pump(DWORD ms)
{
    DWORD start = GetTickCount();
    PumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

// Writes 24-bit pixels (top-down, BGR rows padded to 4 bytes) as a PNG with stored
// (uncompressed) deflate blocks: no compression library needed.
bool WritePng(const std::string& path, int width, int height, const std::vector<BYTE>& bgr)
{
    auto crc = [](const std::vector<BYTE>& data, size_t from) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (size_t i = from; i < data.size(); ++i) {
            c ^= data[i];
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    auto put32 = [](std::vector<BYTE>& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<BYTE>(v >> shift));
    };
    auto chunk = [&](std::vector<BYTE>& file, const char* type, const std::vector<BYTE>& body) {
        put32(file, static_cast<std::uint32_t>(body.size()));
        std::vector<BYTE> typed(type, type + 4);
        typed.insert(typed.end(), body.begin(), body.end());
        file.insert(file.end(), typed.begin(), typed.end());
        put32(file, crc(typed, 0));
    };

    size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    std::vector<BYTE> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            const BYTE* p = &bgr[y * stride + x * 3];
            raw.insert(raw.end(), {p[2], p[1], p[0]});
        }
    }
    std::vector<BYTE> z = {0x78, 0x01};
    std::uint32_t a = 1, b = 0;
    for (BYTE byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t at = 0; at < raw.size() || at == 0;) {
        size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.insert(z.end(), {BYTE(n), BYTE(n >> 8), BYTE(~n), BYTE(~n >> 8)});
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
        if (n == 0) break;
    }
    put32(z, (b << 16) | a);

    std::vector<BYTE> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<BYTE> header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", z);
    chunk(file, "IEND", {});
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

// One filter and its page, shown once for the whole program as a host's frame shows it.
class PageOnScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CoInitialize(nullptr);
        HRESULT result = S_OK;
        filterIdentity = CreateCrossFeedFilter(nullptr, &result);
        ASSERT_NE(filterIdentity, nullptr);
        filterIdentity->AddRef();
        ASSERT_EQ(filterIdentity->QueryInterface(IID_IMediaParams, reinterpret_cast<void**>(&params)), S_OK);
        ISetParamUiCallback* setter = nullptr;
        ASSERT_EQ(filterIdentity->QueryInterface(IID_ISetParamUiCallback, reinterpret_cast<void**>(&setter)), S_OK);
        setter->SetParamUiCallback(&host);
        setter->Release();

        WNDCLASSW frameClass{};
        frameClass.lpfnWndProc = DefWindowProcW;
        frameClass.hInstance = GetModuleHandleW(nullptr);
        frameClass.lpszClassName = L"PageOnScreenFrame";
        frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        RegisterClassW(&frameClass);
        frame = CreateWindowExW(0, L"PageOnScreenFrame", L"Brivo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 500,
                                340, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(frame, nullptr) << "no display?";

        // What a property frame does: create, site, objects, page information, activate, show.
        IUnknown* identity = CreateBrivoPropPage(nullptr, nullptr);
        ASSERT_NE(identity, nullptr);
        identity->AddRef();
        ASSERT_EQ(identity->QueryInterface(IID_IPropertyPage, reinterpret_cast<void**>(&page)), S_OK);
        identity->Release();
        IUnknown* objects[] = {filterIdentity};
        ASSERT_EQ(page->SetObjects(1, objects), S_OK);
        PROPPAGEINFO info{};
        ASSERT_EQ(page->GetPageInfo(&info), S_OK);
        CoTaskMemFree(info.pszTitle);
        RECT area{8, 8, 8 + info.size.cx + 40, 8 + info.size.cy + 40};  // larger than the page, as Wine's frame
        ASSERT_EQ(page->Activate(frame, &area, TRUE), S_OK);
        ASSERT_EQ(page->Show(SW_SHOW), S_OK);
        dialog = FindWindowExW(frame, nullptr, MAKEINTATOM(0x8002), nullptr);  // the dialog class
        ASSERT_NE(dialog, nullptr);
        Pump(200);
    }

    static void TearDownTestSuite()
    {
        if (page) {
            page->Deactivate();
            page->SetObjects(0, nullptr);
            page->Release();
        }
        if (frame) DestroyWindow(frame);
        if (params) params->Release();
        if (filterIdentity) filterIdentity->Release();
        CoUninitialize();
    }

    void SetUp() override
    {
        ASSERT_NE(dialog, nullptr);
        // The parameters' initial display values: bypass off, gains 10, pans 40 and 10, links on.
        const float initial[] = {0, 10, 10, 40, 10, 1, 1};
        for (DWORD i = 0; i < 7; ++i) params->SetParam(i, initial[i]);
        ASSERT_TRUE(PumpUntil([] { return Position(IDC_RIGHT_PAN) == 40; }));
        host.calls.clear();
    }

    static HWND Control(int id) { return GetDlgItem(dialog, id); }
    static int Position(int id) { return static_cast<int>(SendMessageW(Control(id), TBM_GETPOS, 0, 0)); }
    static float Value(DWORD index)
    {
        MP_DATA value = -1.0f;
        params->GetParam(index, &value);
        return value;
    }

    static IUnknown* filterIdentity;
    static IMediaParams* params;
    static IPropertyPage* page;
    static HWND frame;
    static HWND dialog;
    static RecordingHostCallback host;
};

IUnknown* PageOnScreen::filterIdentity = nullptr;
IMediaParams* PageOnScreen::params = nullptr;
IPropertyPage* PageOnScreen::page = nullptr;
HWND PageOnScreen::frame = nullptr;
HWND PageOnScreen::dialog = nullptr;
RecordingHostCallback PageOnScreen::host;

TEST_F(PageOnScreen, ControlsSitAtTheirPixelRectanglesOverTheSkin)
{
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_GE(client.right, 410);
    EXPECT_GE(client.bottom, 241);
    for (const ControlPlacement& p : controlPlacements) {
        HWND control = Control(p.controlId);
        ASSERT_NE(control, nullptr) << p.controlId;
        RECT rect{};
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(rect.left, p.x) << p.controlId;
        EXPECT_EQ(rect.top, p.y) << p.controlId;
        EXPECT_EQ(rect.right - rect.left, p.width) << p.controlId;
        EXPECT_EQ(rect.bottom - rect.top, p.height) << p.controlId;
        EXPECT_TRUE(IsWindowVisible(control)) << p.controlId;
    }
    EXPECT_EQ(GetWindow(Control(IDC_LEFT_GAIN), GW_HWNDLAST), Control(IDC_SKIN));  // the skin lies below all
}

TEST_F(PageOnScreen, SliderRangesFollowTheParameters)
{
    struct Range {
        int id;
        int maximum;
    };
    for (Range r : {Range{IDC_LEFT_GAIN, 20}, Range{IDC_RIGHT_GAIN, 20}, Range{IDC_LEFT_PAN, 50}, Range{IDC_RIGHT_PAN, 50}}) {
        EXPECT_EQ(SendMessageW(Control(r.id), TBM_GETRANGEMIN, 0, 0), 0) << r.id;
        EXPECT_EQ(SendMessageW(Control(r.id), TBM_GETRANGEMAX, 0, 0), r.maximum) << r.id;
    }
}

TEST_F(PageOnScreen, AutomationMovesSlidersAndSwitchesWithinAFewTicks)
{
    params->SetParam(PanL, 20.0f);
    params->SetParam(GainR, 12.7f);
    params->SetParam(Enabled, 1.0f);
    params->SetParam(XPan, 0.0f);
    EXPECT_TRUE(PumpUntil([] { return Position(IDC_LEFT_PAN) == 20; }));
    EXPECT_TRUE(PumpUntil([] { return Position(IDC_RIGHT_GAIN) == 12; }));  // 12.7 shows as 12
    EXPECT_TRUE(PumpUntil([] { return IsDlgButtonChecked(dialog, IDC_BYPASS) == BST_CHECKED; }));
    EXPECT_TRUE(PumpUntil([] { return IsDlgButtonChecked(dialog, IDC_PAN_LINK) == BST_UNCHECKED; }));
    EXPECT_TRUE(host.calls.empty());  // the refresh reports nothing to the host
}

TEST_F(PageOnScreen, KeyboardMoveOfALinkedPanSliderSetsBothPans)
{
    SendMessageW(Control(IDC_LEFT_PAN), WM_KEYDOWN, VK_HOME, 0);
    SendMessageW(Control(IDC_LEFT_PAN), WM_KEYUP, VK_HOME, 0);
    EXPECT_EQ(Value(PanL), 0.0f);
    EXPECT_EQ(Value(PanR), 50.0f);  // 50 - 0
    EXPECT_TRUE(PumpUntil([] { return Position(IDC_RIGHT_PAN) == 50; }));
    ASSERT_FALSE(host.calls.empty());
    for (const RecordingHostCallback::Call& call : host.calls) EXPECT_EQ(call.what, 'v');
}

TEST_F(PageOnScreen, MouseDragOfAGainSliderIsFramedByOneCapture)
{
    HWND slider = Control(IDC_LEFT_GAIN);
    RECT thumb{};
    SendMessageW(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    int x = (thumb.left + thumb.right) / 2;
    int y = (thumb.top + thumb.bottom) / 2;
    SendMessageW(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    for (int step = 1; step <= 4; ++step)
        SendMessageW(slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + 8 * step));
    SendMessageW(slider, WM_LBUTTONUP, 0, MAKELPARAM(x, y + 32));
    Pump(50);

    ASSERT_GE(host.calls.size(), 3u);
    EXPECT_EQ(host.calls.front().what, 'b');
    EXPECT_EQ(host.calls.front().index, GainL);
    size_t ends = 0, values = 0;
    for (const RecordingHostCallback::Call& call : host.calls) {
        if (call.what == 'e') ++ends;
        if (call.what == 'v') ++values;
        if (call.what != 'v') {
            EXPECT_EQ(call.index, GainL);  // the linked partner is never captured
        }
    }
    EXPECT_EQ(ends, 1u);
    EXPECT_GE(values, 2u);
    int position = Position(IDC_LEFT_GAIN);
    EXPECT_GT(position, 10);  // dragged down: toward 20
    EXPECT_EQ(Value(GainL), static_cast<float>(position));
    EXPECT_EQ(Value(GainR), static_cast<float>(position));  // the gain link is on
}

TEST_F(PageOnScreen, ClickingBypassSwitchesTheFilterToBypass)
{
    SendMessageW(Control(IDC_BYPASS), BM_CLICK, 0, 0);
    Pump(50);
    EXPECT_EQ(Value(Enabled), 1.0f);
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[0].what, 'b');
    EXPECT_EQ(host.calls[1].what, 'v');
    EXPECT_EQ(host.calls[1].value, 1.0f);
    EXPECT_EQ(host.calls[2].what, 'e');
    for (const RecordingHostCallback::Call& call : host.calls) EXPECT_EQ(call.index, Enabled);
    EXPECT_EQ(page->IsPageDirty(), S_OK);
}

// Last: a picture of the page with a few settings, for the README.
TEST_F(PageOnScreen, ScreenshotShowsThePage)
{
    if (screenshotPath.empty()) GTEST_SKIP() << "no screenshot path given";
    params->SetParam(GainL, 6.0f);
    params->SetParam(GainR, 14.0f);
    params->SetParam(PanL, 12.0f);
    params->SetParam(PanR, 38.0f);
    ASSERT_TRUE(PumpUntil([] { return Position(IDC_RIGHT_PAN) == 38 && Position(IDC_LEFT_GAIN) == 6; }));
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(300);

    RECT rect{};
    GetWindowRect(dialog, &rect);
    int width = 410, height = 241;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    GdiFlush();
    size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    std::vector<BYTE> pixels(static_cast<BYTE*>(bits), static_cast<BYTE*>(bits) + stride * height);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(WritePng(screenshotPath, width, height, pixels)) << screenshotPath;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1) screenshotPath = argv[1];
    return RUN_ALL_TESTS();
}
