// Lookups over the panel's placement and binding tables (PanelLayout.h).
#include "panel/PanelLayout.h"

#include "effect/ParamTable.h"

namespace corvane {

const SliderBinding* FindSlider(int controlId)
{
    // The lookups are linear scans, and the pointers they return point into the static tables, so
    // they stay valid for the program's lifetime.
    for (const SliderBinding& slider : sliderBindings)
        if (slider.controlId == controlId) return &slider;
    return nullptr;
}

const SwitchBinding* FindSwitch(int controlId)
{
    for (const SwitchBinding& button : switchBindings)
        if (button.controlId == controlId) return &button;
    return nullptr;
}

const ControlPlacement* FindPlacement(int controlId)
{
    for (const ControlPlacement& placement : controlPlacements)
        if (placement.controlId == controlId) return &placement;
    return nullptr;
}

int SliderMinimum(const SliderBinding& slider)
{
    // The cast truncates the parameter's float bound toward zero.
    return static_cast<int>(ParamTableRow(slider.parameter).info.mpdMinValue);
}

int SliderMaximum(const SliderBinding& slider)
{
    return static_cast<int>(ParamTableRow(slider.parameter).info.mpdMaxValue);
}

bool IsHorizontal(const SliderBinding& slider)
{
    const ControlPlacement* placement = FindPlacement(slider.controlId);
    // A pan slider at 150 by 25 is horizontal and a gain slider at 25 by 101 is not. A slider with
    // no placement counts as vertical.
    return placement != nullptr && placement->width > placement->height;
}

#ifndef BRIVO_WEB_ADDRESS
#error "BRIVO_WEB_ADDRESS must name the product's web address (the build passes it)"
#endif
const char webSiteAddress[] = BRIVO_WEB_ADDRESS;
// These are the fixed texts of the about box that OnAbout shows with aboutStyle.
const char aboutCaption[] = "About Corvane";
const char aboutText[] = "    Corvane    \n"
                         "     v.1.0.1.0    \n"
                         "    Cross-feed and design: the Halvex Audio team    \n"
                         "    Skin drawn for this release    ";

}  // namespace corvane
