// A panel view without a window system: it keeps each control's rectangle, z-order,
// range, position and check state in memory, as the real controls would. The native
// page shows itself through it, and tests drive the panel's behaviour with it.
#pragma once

#include "panel/PanelView.h"

#include <string>
#include <vector>

namespace corvane {

class HeadlessPanelView : public PanelView {
public:
    struct Control {
        int controlId = 0;
        ControlPlacement placement{};
        bool placed = false;
        int minimum = 0;
        int maximum = 100;  // a trackbar's range until one is set
        int position = 0;
        bool checked = false;
    };

    HeadlessPanelView();
    virtual ~HeadlessPanelView() = default;

    void PlaceControl(const ControlPlacement& placement) override;
    void SetSliderRange(int controlId, int minimum, int maximum) override;
    int SliderPosition(int controlId) override;
    // Held inside the slider's range, as a trackbar does.
    void SetSliderPosition(int controlId, int position) override;
    bool IsChecked(int controlId) override;
    void SetChecked(int controlId, bool checked) override;
    void ShowAboutIcon() override { aboutIconShown = true; }
    void StartTimer(UINT timerId, UINT periodMs) override;
    void StopTimer(UINT timerId) override;
    void MarkModified() override { ++modifiedMarks; }
    void OpenWebSite(const char* address, int showCommand) override
    {
        webSitesOpened.push_back(address);
        webSiteShowCommand = showCommand;
    }
    void ShowMessage(const char* caption, const char* text, UINT style) override;

    // The control with this id, or null for an id the page does not have.
    const Control* Find(int controlId) const;
    // Control ids from the bottom of the z-order to the top.
    const std::vector<int>& ZOrder() const { return zOrder; }

    bool aboutIconShown = false;
    bool timerRunning = false;
    UINT timerId = 0;
    UINT timerPeriodMs = 0;
    int modifiedMarks = 0;
    std::vector<std::string> webSitesOpened;
    int webSiteShowCommand = -1;
    struct Message {
        std::string caption;
        std::string text;
        UINT style;
    };
    std::vector<Message> messages;

private:
    Control* Lookup(int controlId);

    std::vector<Control> controls;
    std::vector<int> zOrder;
};

}  // namespace corvane
