// The panel's behaviour, independent of any window system: binding to the filter's
// automation interfaces, the 25 ms refresh of the controls, and the user's edits
// reported through the filter's IParamUiCallback (with the link switches applied).
#pragma once

#include "panel/PanelView.h"
#include "platform/com.h"
#include "platform/hostext.h"
#include "platform/medparam.h"

namespace corvane {

// Every operation runs on the page's user-interface thread; the controller takes no
// lock. Calls into the filter are made on that thread while the host streams on its
// own; the filter keeps its parameter state consistent between the two.
class PanelController {
public:
    PanelController() = default;
    PanelController(const PanelController&) = delete;
    PanelController& operator=(const PanelController&) = delete;
    // Releases the filter's interfaces.
    ~PanelController();

    // The controls of the page's window while it exists; null when it is gone. Not owned.
    void AttachView(PanelView* view) { this->view = view; }

    // The host gave the page new objects: drops the interfaces held so far, then keeps
    // IMediaParams and IParamUiCallback of the first object that answers IMediaParams.
    void OnObjectsChanged(IUnknown* const* objects, ULONG count);
    // Whether an object answered IMediaParams.
    bool IsBound() const { return mediaParams != nullptr; }

    // The window was created: places the controls over the skin, sets the slider
    // ranges, puts the icon on the about button and starts the refresh timer. The
    // controls show values from the first tick on.
    void OnInitDialog();
    // Every tick: reads every parameter and shows it, changed or not.
    void OnTimer();
    // A slider moved, by any means (drag, click in the channel, keys, end of tracking).
    // horizontal tells which scroll message reported it: only pan sliders count for
    // horizontal messages and only gain sliders for vertical ones.
    void OnSliderMoved(int controlId, bool horizontal);
    // Mouse pressed or released on a slider, before the slider itself reacts.
    void OnSliderPressed(int controlId);
    void OnSliderReleased(int controlId);
    // A push-like check box was clicked; it has already toggled.
    void OnSwitchClicked(int controlId);
    void OnWebSite();
    void OnAbout();
    // The window is being destroyed: stops the refresh timer.
    void OnDestroy();

private:
    void ReleaseInterfaces();
    static void SendValue(IParamUiCallback* callback, DWORD parameter, float value);
    static void SendCapture(IParamUiCallback* callback, DWORD parameter, bool begin);
    // The parameter's value, or false when the filter cannot give it.
    bool ReadParameter(DWORD parameter, float* value);

    PanelView* view = nullptr;
    IMediaParams* mediaParams = nullptr;
    IParamUiCallback* uiCallback = nullptr;
};

}  // namespace corvane
