// The page's window on Windows: the dialog of template 200 created as a child of the
// host's frame, with the four sliders subclassed to report mouse capture. It is the
// controller's view while it exists.
#pragma once

#include "panel/PageWindow.h"
#include "panel/PanelView.h"
#include "panel/win32/CCaptureSliderCtrl.h"

#include <memory>
#include <vector>

#include <windows.h>

namespace corvane {

class Win32PageWindow final : public PageWindow, public PanelView {
public:
    explicit Win32PageWindow(CBrivoPropPage& page);
    // Destroys the dialog if it still exists.
    ~Win32PageWindow() override;

    // Creates the dialog; false when it cannot be created.
    bool Create(HWND parent, const RECT& rect);

    // PageWindow
    void Show(UINT command) override;
    void Move(const RECT& rect) override;
    bool TranslateAccelerator(MSG* message) override;

    // PanelView
    void PlaceControl(const ControlPlacement& placement) override;
    void SetSliderRange(int controlId, int minimum, int maximum) override;
    int SliderPosition(int controlId) override;
    void SetSliderPosition(int controlId, int position) override;
    bool IsChecked(int controlId) override;
    void SetChecked(int controlId, bool checked) override;
    void ShowAboutIcon() override;
    void StartTimer(UINT timerId, UINT periodMs) override;
    void StopTimer(UINT timerId) override;
    void MarkModified() override;
    void OpenWebSite(const char* address, int showCommand) override;
    void ShowMessage(const char* caption, const char* text, UINT style) override;

    // The module whose resources hold the page's template, strings and icon.
    static HINSTANCE ResourceModule();

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog(HWND hwnd);
    void OnDestroy();

    CBrivoPropPage& page;
    HWND dialog = nullptr;
    HICON aboutIcon = nullptr;
    // One per slider of the layout's bindings, in their order.
    std::vector<std::unique_ptr<CCaptureSliderCtrl>> sliders;
};

}  // namespace corvane
