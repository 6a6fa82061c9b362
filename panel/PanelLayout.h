// The panel's layout as data: where each control sits over the skin, which
// parameter each control drives, and the fixed texts of the about box and web site.
#pragma once

#include "effect/ParamTable.h"
#include "platform/com.h"
#include "resources/ResourceIds.h"

#include <array>
#include <cstddef>

namespace corvane {

// The skin's size in pixels; every control lies inside it.
constexpr int skinWidth = 410;
constexpr int skinHeight = 241;

// One control's pixel rectangle over the skin. The skin is sent to the bottom of
// the z-order, every other control is raised to the top as it is placed.
struct ControlPlacement {
    int controlId;
    int x;
    int y;
    int width;
    int height;
    bool bottom;
};

// In placement order, skin first. The tables of this file are sized by their rows.
inline const std::array controlPlacements{
    ControlPlacement{IDC_SKIN, 0, 0, skinWidth, skinHeight, true},
    ControlPlacement{IDC_LEFT_GAIN, 27, 28, 25, 101, false},
    ControlPlacement{IDC_RIGHT_GAIN, 78, 28, 25, 101, false},
    ControlPlacement{IDC_LEFT_PAN, 170, 33, 150, 25, false},
    ControlPlacement{IDC_RIGHT_PAN, 170, 89, 150, 25, false},
    ControlPlacement{IDC_ABOUT, 369, 11, 33, 33, false},
    ControlPlacement{IDC_GAIN_LINK, 36, 140, 56, 18, false},
    ControlPlacement{IDC_PAN_LINK, 216, 141, 56, 18, false},
    ControlPlacement{IDC_BYPASS, 37, 178, 54, 18, false},
    ControlPlacement{IDC_WEB_SITE, 30, 208, 67, 24, false},
};

// A slider, the parameter it drives and, when it has one, the partner that its link
// switch couples to it; parameters are indices of the parameter table (ParamIndex).
// Its positions are the parameter's display values, so its range is the parameter's
// (SliderMinimum, SliderMaximum), and it lies along its longer side (IsHorizontal).
constexpr DWORD noPartner = 0xFFFFFFFF;
struct SliderBinding {
    int controlId;
    DWORD parameter;
    DWORD partner;        // noPartner for a slider of its own
    DWORD linkParameter;  // the switch that couples the partner; unused without one
    bool mirrored;        // the partner receives minimum + maximum - value instead of value
};

// In refresh order.
inline const std::array sliderBindings{
    SliderBinding{IDC_LEFT_GAIN, paramGainL, paramGainR, paramXGain, false},
    SliderBinding{IDC_RIGHT_GAIN, paramGainR, paramGainL, paramXGain, false},
    SliderBinding{IDC_LEFT_PAN, paramPanL, paramPanR, paramXPan, true},
    SliderBinding{IDC_RIGHT_PAN, paramPanR, paramPanL, paramXPan, true},
};

// A push-like check box and the parameter it switches between 0.0 and 1.0.
struct SwitchBinding {
    int controlId;
    DWORD parameter;
};

// In refresh order.
inline const std::array switchBindings{
    SwitchBinding{IDC_BYPASS, paramBypass},
    SwitchBinding{IDC_GAIN_LINK, paramXGain},
    SwitchBinding{IDC_PAN_LINK, paramXPan},
};

// The binding of a slider or switch by control id, or null for any other control.
const SliderBinding* FindSlider(int controlId);
const SwitchBinding* FindSwitch(int controlId);
// The placement of a control by id, or null for an id the page does not place.
const ControlPlacement* FindPlacement(int controlId);

// A slider's range: its parameter's smallest and largest display values.
int SliderMinimum(const SliderBinding& slider);
int SliderMaximum(const SliderBinding& slider);
// Whether the slider is placed wider than tall: it then moves left and right.
bool IsHorizontal(const SliderBinding& slider);

// The page's refresh timer: id 0, every 25 ms.
constexpr UINT refreshTimerId = 0;
constexpr UINT refreshPeriodMs = 25;

// The product's web address (fixed by the build, never taken from outside input),
// opened in a normally shown browser window (SW_SHOWNORMAL): a hidden one would
// leave the click without a visible effect.
extern const char webSiteAddress[];
constexpr int webSiteShowCommand = 1;
extern const char aboutCaption[];
extern const char aboutText[];
// MB_OK | MB_ICONINFORMATION
constexpr UINT aboutStyle = 0x40;

}  // namespace corvane
