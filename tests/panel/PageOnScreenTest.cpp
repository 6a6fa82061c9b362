// The page on a real (virtual) display under the Windows runtime, opened the way a host
// opens it: this build's Brivo.dll is registered, the filter is created by class id and
// the system's property frame shows the page whose class id the filter's GetPages names,
// with real trackbars, buttons and timer. It runs in the build's Wine prefix, whose
// virtual display shows the page; the first argument after the test flags names the
// screenshot to write.
#include "plugin/CrossFeedFilter.h"
#include "panel/CBrivoPropPage.h"
#include "panel/PanelLayout.h"
#include "platform/hostext.h"
#include "platform/medparam.h"
#include "platform/sync.h"
#include "support/WineLibrary.h"

#include <windows.h>
#include <commctrl.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace corvane;

namespace {

constexpr DWORD Enabled = 0, GainR = 1, GainL = 2, PanR = 3, PanL = 4, XPan = 6;

std::string screenshotPath;

// The host's side of the panel's edits, as the filter passes them on. The page calls
// it on the frame's thread while the test reads it on its own, so the record is locked.
class RecordingHostCallback final : public IParamUiCallback {
public:
    struct Call {
        char what;  // 'b' capture begins, 'v' value, 'e' capture ends
        DWORD index;
        float value;
    };

    RecordingHostCallback() { InitializeCriticalSection(&lock); }
    ~RecordingHostCallback() { DeleteCriticalSection(&lock); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IParamUiCallback)) return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&references)); }
    HRESULT STDMETHODCALLTYPE OnCaptureBegin(DWORD* indices, DWORD count) override
    {
        Record('b', indices, count, nullptr);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnValuesChanged(DWORD* indices, DWORD count, float* values) override
    {
        Record('v', indices, count, values);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnCaptureEnd(DWORD* indices, DWORD count) override
    {
        Record('e', indices, count, nullptr);
        return S_OK;
    }

    LONG References() const { return references; }
    std::vector<Call> Calls()
    {
        CritSecLock hold(&lock);
        return calls;
    }
    void Clear()
    {
        CritSecLock hold(&lock);
        calls.clear();
    }

private:
    void Record(char what, const DWORD* indices, DWORD count, const float* values)
    {
        CritSecLock hold(&lock);
        for (DWORD i = 0; i < count; ++i) calls.push_back({what, indices[i], values ? values[i] : 0.0f});
    }

    CRITICAL_SECTION lock;
    LONG references = 1;
    std::vector<Call> calls;
};

// Waits (without taking part in the frame's messages, which run on the frame's own
// thread) until done() holds or a generous limit passes; returns done().
bool WaitUntil(const std::function<bool()>& done, DWORD limitMs = 5000)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        if (GetTickCount() - start > limitMs) return false;
        Sleep(5);
    }
}

// Sends a message to a window of the frame's thread and returns the answer. Bounded:
// a frame that stopped answering fails the test instead of hanging it.
LRESULT SendToFrame(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 5000, &answer))
        ADD_FAILURE() << "message " << message << " went unanswered";
    return static_cast<LRESULT>(answer);
}

// This build's Brivo.dll as Wine sees it.
std::string LibraryPath() { return WinePathOf(BRIVO_LIBRARY); }

// The page's dialog: the window that holds both the skin and the bypass switch.
BOOL CALLBACK FindPageDialog(HWND window, LPARAM found)
{
    if (GetDlgItem(window, IDC_SKIN) == nullptr || GetDlgItem(window, IDC_BYPASS) == nullptr) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

struct FrameWindows {
    HWND frame = nullptr;
    HWND dialog = nullptr;
};

// A top-level window of the frame's thread with the page's dialog somewhere inside it.
BOOL CALLBACK FindFrame(HWND window, LPARAM found)
{
    auto* windows = reinterpret_cast<FrameWindows*>(found);
    HWND dialog = nullptr;
    EnumChildWindows(window, FindPageDialog, reinterpret_cast<LPARAM>(&dialog));
    if (dialog == nullptr) return TRUE;
    windows->frame = window;
    windows->dialog = dialog;
    return FALSE;
}

BOOL CALLBACK PostClose(HWND window, LPARAM)
{
    PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

// What a host does to show a filter's settings: on a user-interface thread of its own
// (the frame is modal and runs its own message loop until it is closed), create the
// filter by class id, ask it for its pages and hand both to the system's property frame.
// The test thread gets the filter's parameters and watches the frame from outside.
class PropertyFrameThread {
public:
    explicit PropertyFrameThread(IParamUiCallback* host) : host(host)
    {
        created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~PropertyFrameThread()
    {
        if (thread) CloseHandle(thread);
        if (created) CloseHandle(created);
    }

    // Starts the thread and waits until it has the filter, its pages and its parameters
    // (then handed to the caller, counted) or the first failure to get them.
    HRESULT Start(IMediaParams** parameters)
    {
        *parameters = nullptr;
        thread = CreateThread(nullptr, 0, Run, this, 0, &threadId);
        if (!thread) return HRESULT_FROM_WIN32(GetLastError());
        // The thread signals before anything that could block, whether it succeeded or not.
        if (WaitForSingleObject(created, 20000) != WAIT_OBJECT_0) return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
        *parameters = params;
        return preparation;
    }

    // Finds the frame and the page's dialog once the frame shows them.
    bool FindWindows(FrameWindows* windows, DWORD limitMs)
    {
        return WaitUntil(
            [&] {
                *windows = FrameWindows{};
                EnumThreadWindows(threadId, FindFrame, reinterpret_cast<LPARAM>(windows));
                return windows->dialog != nullptr;
            },
            limitMs);
    }

    // Asks the thread's windows to close, the frame as its Cancel button would, and
    // waits for the thread to end. A frame left without a page ignores that, so the
    // thread's message loop is then told to quit. False when the thread does not end
    // in time (the process's exit then ends it).
    bool Close(DWORD limitMs)
    {
        if (!thread) return true;
        if (WaitForSingleObject(thread, 0) == WAIT_OBJECT_0) return true;
        EnumThreadWindows(threadId, PostClose, 0);
        if (WaitForSingleObject(thread, limitMs / 2) == WAIT_OBJECT_0) return true;
        PostThreadMessageW(threadId, WM_QUIT, 0, 0);
        return WaitForSingleObject(thread, limitMs / 2) == WAIT_OBJECT_0;
    }

    CLSID firstPage = GUID_NULL;   // the first page class GetPages named, once started
    HRESULT frameResult = E_FAIL;  // of OleCreatePropertyFrame, once the thread has ended

private:
    static DWORD WINAPI Run(void* context)
    {
        auto* self = static_cast<PropertyFrameThread*>(context);
        CoInitialize(nullptr);
        self->ShowFrame();
        CoUninitialize();
        return 0;
    }

    void ShowFrame()
    {
        IUnknown* filter = nullptr;
        CAUUID pages{};
        preparation = CoCreateInstance(CLSID_CrossFeedFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                       reinterpret_cast<void**>(&filter));
        if (SUCCEEDED(preparation)) preparation = Prepare(filter, &pages);
        if (FAILED(preparation) && params) {
            params->Release();
            params = nullptr;
        }
        SetEvent(created);
        if (SUCCEEDED(preparation))
            frameResult = OleCreatePropertyFrame(nullptr, 0, 0, L"Corvane", 1, &filter, pages.cElems, pages.pElems, 0,
                                                 0, nullptr);
        CoTaskMemFree(pages.pElems);
        if (filter) filter->Release();
    }

    // The host's callback set, the filter's pages and its parameters taken.
    HRESULT Prepare(IUnknown* filter, CAUUID* pages)
    {
        ISetParamUiCallback* setter = nullptr;
        HRESULT hr = filter->QueryInterface(IID_ISetParamUiCallback, reinterpret_cast<void**>(&setter));
        if (FAILED(hr)) return hr;
        hr = setter->SetParamUiCallback(host);
        setter->Release();
        if (FAILED(hr)) return hr;

        ISpecifyPropertyPages* specify = nullptr;
        hr = filter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify));
        if (FAILED(hr)) return hr;
        hr = specify->GetPages(pages);
        specify->Release();
        if (FAILED(hr)) return hr;
        if (pages->cElems > 0) firstPage = pages->pElems[0];

        return filter->QueryInterface(IID_IMediaParams, reinterpret_cast<void**>(&params));
    }

    IParamUiCallback* host;
    HANDLE created = nullptr;
    HANDLE thread = nullptr;
    DWORD threadId = 0;
    HRESULT preparation = E_FAIL;
    IMediaParams* params = nullptr;
};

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

// The registered library, its filter and the property frame showing the filter's page,
// set up once for the whole program.
class PageOnScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CoInitialize(nullptr);
        registration = CallRegistrationEntry(LibraryPath(), "DllRegisterServer");
        ASSERT_EQ(registration, S_OK) << "DllRegisterServer of " << LibraryPath();
        // Held for the whole run, so that the library's count of live objects can still
        // be read after the frame's thread has let go of it.
        library = LoadLibraryA(LibraryPath().c_str());
        ASSERT_NE(library, nullptr);

        frameThread = new PropertyFrameThread(&host);
        ASSERT_EQ(frameThread->Start(&params), S_OK) << "the filter by class id, its pages and parameters";
        // Without a display the frame returns at once without ever activating the page,
        // so what counts is the page's dialog showing up, not the frame's result.
        FrameWindows windows;
        ASSERT_TRUE(frameThread->FindWindows(&windows, 20000)) << "no page dialog in a property frame: no display?";
        frame = windows.frame;
        dialog = windows.dialog;
        // To the screen's top left corner, so the screenshot sees all of the page. Posted,
        // as the frame's thread does the move.
        SetWindowPos(frame, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
        ASSERT_TRUE(WaitUntil([] {
            RECT rect{};
            GetWindowRect(frame, &rect);
            return rect.left == 0 && rect.top == 0;
        }));
    }

    static void TearDownTestSuite()
    {
        if (params) params->Release();
        params = nullptr;
        if (frameThread) {
            EXPECT_TRUE(frameThread->Close(10000)) << "the property frame did not close";
            delete frameThread;
            frameThread = nullptr;
        }
        if (library) FreeLibrary(library);
        library = nullptr;
        if (SUCCEEDED(registration)) CallRegistrationEntry(LibraryPath(), "DllUnregisterServer");
        CoUninitialize();
    }

    // The library's own answer to whether any of its objects is still alive.
    static HRESULT CanUnloadNow()
    {
        typedef HRESULT(STDAPICALLTYPE * Entry)();
        auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(library, "DllCanUnloadNow")));
        return entry ? entry() : E_FAIL;
    }

    void SetUp() override
    {
        ASSERT_NE(dialog, nullptr);
        // The parameters' initial display values: bypass off, gains 10, pans 40 and 10, links on.
        const float initial[] = {0, 10, 10, 40, 10, 1, 1};
        for (DWORD i = 0; i < 7; ++i) params->SetParam(i, initial[i]);
        ASSERT_TRUE(WaitUntil([] { return Position(IDC_RIGHT_PAN) == 40 && Position(IDC_LEFT_PAN) == 10; }));
        host.Clear();
    }

    static HWND Control(int id) { return GetDlgItem(dialog, id); }
    static int Position(int id) { return static_cast<int>(SendToFrame(Control(id), TBM_GETPOS)); }
    static bool Checked(int id) { return SendToFrame(Control(id), BM_GETCHECK) == BST_CHECKED; }
    static float Value(DWORD index)
    {
        MP_DATA value = -1.0f;
        params->GetParam(index, &value);
        return value;
    }

    static HRESULT registration;
    static HMODULE library;
    static PropertyFrameThread* frameThread;
    static IMediaParams* params;
    static HWND frame;
    static HWND dialog;
    static RecordingHostCallback host;
};

HRESULT PageOnScreen::registration = E_FAIL;
HMODULE PageOnScreen::library = nullptr;
PropertyFrameThread* PageOnScreen::frameThread = nullptr;
IMediaParams* PageOnScreen::params = nullptr;
HWND PageOnScreen::frame = nullptr;
HWND PageOnScreen::dialog = nullptr;
RecordingHostCallback PageOnScreen::host;

TEST_F(PageOnScreen, TheFrameShowsThePageTheFilterNamesUnderItsCaption)
{
    EXPECT_TRUE(IsEqualGUID(frameThread->firstPage, CLSID_BrivoPropPage));
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_TRUE(IsChild(frame, dialog));
    // The frame's tab carries the caption the page gave it: string 1 of Brivo.dll.
    HWND tabs = FindWindowExW(frame, nullptr, WC_TABCONTROLW, nullptr);
    ASSERT_NE(tabs, nullptr);
    WCHAR caption[32] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption;
    item.cchTextMax = 32;
    SendToFrame(tabs, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(caption, L"Brivo");
}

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
    for (Range r :
         {Range{IDC_LEFT_GAIN, 20}, Range{IDC_RIGHT_GAIN, 20}, Range{IDC_LEFT_PAN, 50}, Range{IDC_RIGHT_PAN, 50}}) {
        EXPECT_EQ(SendToFrame(Control(r.id), TBM_GETRANGEMIN), 0) << r.id;
        EXPECT_EQ(SendToFrame(Control(r.id), TBM_GETRANGEMAX), r.maximum) << r.id;
    }
}

TEST_F(PageOnScreen, AutomationMovesSlidersAndSwitchesWithinAFewTicks)
{
    params->SetParam(PanL, 20.0f);
    params->SetParam(GainR, 12.7f);
    params->SetParam(Enabled, 1.0f);
    params->SetParam(XPan, 0.0f);
    EXPECT_TRUE(WaitUntil([] { return Position(IDC_LEFT_PAN) == 20; }));
    EXPECT_TRUE(WaitUntil([] { return Position(IDC_RIGHT_GAIN) == 12; }));  // 12.7 shows as 12
    EXPECT_TRUE(WaitUntil([] { return Checked(IDC_BYPASS); }));
    EXPECT_TRUE(WaitUntil([] { return !Checked(IDC_PAN_LINK); }));
    EXPECT_TRUE(host.Calls().empty());  // the refresh reports nothing to the host
}

// The messages below are sent to controls of the frame's thread: each is handled there,
// with every call to the host made, before the send returns.
TEST_F(PageOnScreen, KeyboardMoveOfALinkedPanSliderSetsBothPans)
{
    SendToFrame(Control(IDC_LEFT_PAN), WM_KEYDOWN, VK_HOME, 0);
    SendToFrame(Control(IDC_LEFT_PAN), WM_KEYUP, VK_HOME, 0);
    EXPECT_EQ(Value(PanL), 0.0f);
    EXPECT_EQ(Value(PanR), 50.0f);  // 50 - 0
    EXPECT_TRUE(WaitUntil([] { return Position(IDC_RIGHT_PAN) == 50; }));
    std::vector<RecordingHostCallback::Call> calls = host.Calls();
    ASSERT_FALSE(calls.empty());
    for (const RecordingHostCallback::Call& call : calls) EXPECT_EQ(call.what, 'v');
}

TEST_F(PageOnScreen, MouseDragOfAGainSliderIsFramedByOneCapture)
{
    HWND slider = Control(IDC_LEFT_GAIN);
    RECT thumb{};
    SendToFrame(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    int x = (thumb.left + thumb.right) / 2;
    int y = (thumb.top + thumb.bottom) / 2;
    SendToFrame(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    for (int step = 1; step <= 4; ++step) SendToFrame(slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + 8 * step));
    SendToFrame(slider, WM_LBUTTONUP, 0, MAKELPARAM(x, y + 32));

    std::vector<RecordingHostCallback::Call> calls = host.Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().what, 'b');
    EXPECT_EQ(calls.front().index, GainL);
    size_t ends = 0, values = 0;
    for (const RecordingHostCallback::Call& call : calls) {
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
    SendToFrame(Control(IDC_BYPASS), BM_CLICK, 0, 0);
    EXPECT_EQ(Value(Enabled), 1.0f);
    std::vector<RecordingHostCallback::Call> calls = host.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].what, 'b');
    EXPECT_EQ(calls[1].what, 'v');
    EXPECT_EQ(calls[1].value, 1.0f);
    EXPECT_EQ(calls[2].what, 'e');
    for (const RecordingHostCallback::Call& call : calls) EXPECT_EQ(call.index, Enabled);
}

// Last: a picture of the page with a few settings, for the README.
TEST_F(PageOnScreen, ScreenshotShowsThePage)
{
    if (screenshotPath.empty()) GTEST_SKIP() << "no screenshot path given";
    params->SetParam(GainL, 6.0f);
    params->SetParam(GainR, 14.0f);
    params->SetParam(PanL, 12.0f);
    params->SetParam(PanR, 38.0f);
    ASSERT_TRUE(WaitUntil([] { return Position(IDC_RIGHT_PAN) == 38 && Position(IDC_LEFT_GAIN) == 6; }));
    // Painted by the frame's thread in its own time.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    Sleep(300);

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

// After everything else: closing the frame ends its modal loop, and once the frame and
// the host have let go, no object of the library is left alive.
TEST_F(PageOnScreen, ClosingTheFrameReleasesThePageAndTheFilter)
{
    params->Release();
    params = nullptr;
    ASSERT_TRUE(frameThread->Close(10000)) << "the property frame did not close";
    EXPECT_EQ(frameThread->frameResult, S_OK);
    EXPECT_EQ(host.References(), 1);  // the filter dropped the host's callback: it is gone
    EXPECT_EQ(CanUnloadNow(), S_OK);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1) screenshotPath = argv[1];
    return RUN_ALL_TESTS();
}
