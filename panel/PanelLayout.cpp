// The panel's placement and binding tables.
#include "panel/PanelLayout.h"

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

// Parameter indices: 0 Enabled, 1 GainR, 2 GainL, 3 PanR, 4 PanL, 5 XGain, 6 XPan.
const std::array<SliderBinding, 4> sliderBindings = {{
    {IDC_LEFT_GAIN, 2, 1, 5, false, 20, false},
    {IDC_RIGHT_GAIN, 1, 2, 5, false, 20, false},
    {IDC_LEFT_PAN, 4, 3, 6, true, 50, true},
    {IDC_RIGHT_PAN, 3, 4, 6, true, 50, true},
}};

const std::array<SwitchBinding, 3> switchBindings = {{
    {IDC_BYPASS, 0},
    {IDC_GAIN_LINK, 5},
    {IDC_PAN_LINK, 6},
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

const char webSiteAddress[] = "https://www.halvex-audio.example/corvane";
const char aboutCaption[] = "About Corvane";
const char aboutText[] =
    "    Corvane    \n"
    "     v.1.0.1.0    \n"
    "    Cross-feed and design: the Halvex Audio team    \n"
    "    Skin drawn for this release    ";
