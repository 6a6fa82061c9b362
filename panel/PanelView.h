// What the panel's behaviour needs of its window: the controls by id, a timer, the
// about box and the web browser. The Win32 page binds it to real controls; the
// headless view keeps the same state in memory.
#pragma once

#include "panel/PanelLayout.h"

namespace corvane {

// All calls come on the page's user-interface thread.
class PanelView {
public:
    // Moves a control to its pixel rectangle and raises it to the top of the
    // z-order, or sends it to the bottom.
    virtual void PlaceControl(const ControlPlacement& placement) = 0;
    // Sets a slider's range, redrawing it.
    virtual void SetSliderRange(int controlId, int minimum, int maximum) = 0;
    virtual int SliderPosition(int controlId) = 0;
    // Sets a slider's position, redrawing it.
    virtual void SetSliderPosition(int controlId, int position) = 0;
    virtual bool IsChecked(int controlId) = 0;
    virtual void SetChecked(int controlId, bool checked) = 0;
    // Puts the module's icon on the about button; a view that cannot load it leaves
    // the button without an image.
    virtual void ShowAboutIcon() = 0;
    virtual void StartTimer(UINT timerId, UINT periodMs) = 0;
    virtual void StopTimer(UINT timerId) = 0;
    // Tells the host's frame that the page has changed.
    virtual void MarkModified() = 0;
    // Opens address in the user's browser (the page's window owns the request), with
    // a ShowWindow command for the browser's window.
    virtual void OpenWebSite(const char* address, int showCommand) = 0;
    // A message box owned by the page.
    virtual void ShowMessage(const char* caption, const char* text, UINT style) = 0;

protected:
    ~PanelView() = default;
};

}  // namespace corvane
