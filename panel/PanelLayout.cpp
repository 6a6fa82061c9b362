// The panel's placement and binding tables.
#include "panel/PanelLayout.h"

#include "effect/ParamTable.h"

namespace corvane {

const std::array<ControlPlacement, 10> controlPlacements = {{
    {IDC_SKIN, 0, 0, skinWidth, skinHeight, true},
    {IDC_LEFT_GAIN, 27, 28, 25, 101, false},
    {IDC_RIGHT_GAIN, 78, 28, 25, 101, false},
    {IDC_LEFT_PAN, 170, 33, 150, 25, false},
    {IDC_RIGHT_PAN, 170, 89, 150, 25, false},
    {IDC_ABOUT, 369, 11, 33, 33, false},
    {IDC_GAIN_LINK, 36, 140, 56, 18, false},
    {IDC_PAN_LINK, 216, 141, 56, 18, false},
    {IDC_BYPASS, 37, 178, 54, 18, false},
    {IDC_WEB_SITE, 30, 208, 67, 24, false},
}};

const std::array<SliderBinding, 4> sliderBindings = {{
    {IDC_LEFT_GAIN, paramGainL, paramGainR, paramXGain, false},
    {IDC_RIGHT_GAIN, paramGainR, paramGainL, paramXGain, false},
    {IDC_LEFT_PAN, paramPanL, paramPanR, paramXPan, true},
    {IDC_RIGHT_PAN, paramPanR, paramPanL, paramXPan, true},
}};

const std::array<SwitchBinding, 3> switchBindings = {{
    {IDC_BYPASS, paramBypass},
    {IDC_GAIN_LINK, paramXGain},
    {IDC_PAN_LINK, paramXPan},
}};

const SliderBinding* FindSlider(int controlId)
{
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
    return static_cast<int>(ParamTableRow(slider.parameter).info.mpdMinValue);
}

int SliderMaximum(const SliderBinding& slider)
{
    return static_cast<int>(ParamTableRow(slider.parameter).info.mpdMaxValue);
}

bool IsHorizontal(const SliderBinding& slider)
{
    const ControlPlacement* placement = FindPlacement(slider.controlId);
    return placement != nullptr && placement->width > placement->height;
}

#ifndef BRIVO_WEB_ADDRESS
#error "BRIVO_WEB_ADDRESS must name the product's web address (the build passes it)"
#endif
const char webSiteAddress[] = BRIVO_WEB_ADDRESS;
const char aboutCaption[] = "About Corvane";
const char aboutText[] = "    Corvane    \n"
                         "     v.1.0.1.0    \n"
                         "    Cross-feed and design: the Halvex Audio team    \n"
                         "    Skin drawn for this release    ";

}  // namespace corvane
