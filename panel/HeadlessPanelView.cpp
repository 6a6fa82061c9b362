// The in-memory panel view.
#include "panel/HeadlessPanelView.h"

#include <algorithm>

namespace corvane {

HeadlessPanelView::HeadlessPanelView()
{
    // The page's controls, in the order the window's template creates them.
    const int ids[] = {
#define PANEL_CONTROL(id, ...) id,
#include "resources/PanelControls.def"
#undef PANEL_CONTROL
    };
    for (int id : ids) {
        Control control;
        control.controlId = id;
        controls.push_back(control);
        // Each new id goes to the front, so for ids A, B, C the z-order is C, B, A, with the last
        // control created at the bottom.
        zOrder.insert(zOrder.begin(), id);  // later children lie below earlier ones
    }
}

HeadlessPanelView::Control* HeadlessPanelView::Lookup(int controlId)
{
    // The search is linear, and for a repeated id the first match wins.
    for (Control& control : controls)
        if (control.controlId == controlId) return &control;
    return nullptr;
}

const HeadlessPanelView::Control* HeadlessPanelView::Find(int controlId) const
{
    for (const Control& control : controls)
        if (control.controlId == controlId) return &control;
    return nullptr;
}

void HeadlessPanelView::PlaceControl(const ControlPlacement& placement)
{
    Control* control = Lookup(placement.controlId);
    // An id the page does not have is ignored.
    if (!control) return;
    control->placement = placement;
    control->placed = true;
    // The id is removed first so that it appears exactly once. With bottom set it moves to the
    // front (the bottom of the z-order); otherwise it goes to the back (the top).
    zOrder.erase(std::remove(zOrder.begin(), zOrder.end(), placement.controlId), zOrder.end());
    if (placement.bottom) zOrder.insert(zOrder.begin(), placement.controlId);
    else zOrder.push_back(placement.controlId);
}

void HeadlessPanelView::SetSliderRange(int controlId, int minimum, int maximum)
{
    Control* control = Lookup(controlId);
    if (!control) return;
    control->minimum = minimum;
    // An inverted range collapses onto the minimum, which keeps std::clamp's requirement that lo
    // not exceed hi. A range of (10, 5) becomes 10..10, and the position becomes 10.
    control->maximum = std::max(minimum, maximum);
    control->position = std::clamp(control->position, control->minimum, control->maximum);
}

int HeadlessPanelView::SliderPosition(int controlId)
{
    Control* control = Lookup(controlId);
    // An unknown id reads as position 0.
    return control ? control->position : 0;
}

void HeadlessPanelView::SetSliderPosition(int controlId, int position)
{
    Control* control = Lookup(controlId);
    // For a range of 0..100, asking for 150 stores 100.
    if (control) control->position = std::clamp(position, control->minimum, control->maximum);
}

bool HeadlessPanelView::IsChecked(int controlId)
{
    Control* control = Lookup(controlId);
    return control && control->checked;
}

void HeadlessPanelView::SetChecked(int controlId, bool checked)
{
    Control* control = Lookup(controlId);
    if (control) control->checked = checked;
}

void HeadlessPanelView::StartTimer(UINT id, UINT periodMs)
{
    // Only one timer is recorded, so a second start replaces the first's id and period.
    timerRunning = true;
    timerId = id;
    timerPeriodMs = periodMs;
}

void HeadlessPanelView::StopTimer(UINT id)
{
    // Stopping any other id leaves the timer running.
    if (timerRunning && id == timerId) timerRunning = false;
}

void HeadlessPanelView::ShowMessage(const char* caption, const char* text, UINT style)
{
    // Messages are kept in order so that tests can inspect each box the panel asked for.
    messages.push_back({caption, text, style});
}

}  // namespace corvane
