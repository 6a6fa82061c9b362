// The panel's behaviour against its view and the filter's automation interfaces.
#include "panel/PanelController.h"

#include <cmath>

namespace corvane {

namespace {

// A slider shows a value truncated toward zero (12.7 shows 12). Values outside any
// slider's reach are held to a range the conversion can represent; the control
// itself keeps the position inside its own range.
int PositionFromValue(float value)
{
    constexpr float limit = 1.0e9f;
    if (value > limit) return static_cast<int>(limit);
    if (value < -limit) return -static_cast<int>(limit);
    return static_cast<int>(std::trunc(value));
}

// Keeps one reference to an interface for the length of a handler, so that a host
// that hands the page new objects from inside a callback cannot free it mid-call.
template <typename Interface>
class HeldReference {
public:
    explicit HeldReference(Interface* pointer) : pointer(pointer)
    {
        if (pointer) pointer->AddRef();
    }
    HeldReference(const HeldReference&) = delete;
    HeldReference& operator=(const HeldReference&) = delete;
    ~HeldReference()
    {
        if (pointer) pointer->Release();
    }

private:
    Interface* pointer;
};

}  // namespace

PanelController::~PanelController() { ReleaseInterfaces(); }

void PanelController::ReleaseInterfaces()
{
    if (mediaParams) {
        IMediaParams* held = mediaParams;
        mediaParams = nullptr;
        held->Release();
    }
    if (uiCallback) {
        IParamUiCallback* held = uiCallback;
        uiCallback = nullptr;
        held->Release();
    }
}

void PanelController::OnObjectsChanged(IUnknown* const* objects, ULONG count)
{
    // The old references go before any new one is taken, so a host that hands the
    // page a new filter never has both alive through the page.
    ReleaseInterfaces();
    if (!objects) return;
    for (ULONG i = 0; i < count; ++i) {
        IUnknown* object = objects[i];
        if (!object) continue;
        void* params = nullptr;
        if (FAILED(object->QueryInterface(IID_IMediaParams, &params)) || !params) continue;
        mediaParams = static_cast<IMediaParams*>(params);
        void* callback = nullptr;
        if (SUCCEEDED(object->QueryInterface(IID_IParamUiCallback, &callback)))
            uiCallback = static_cast<IParamUiCallback*>(callback);
        return;
    }
}

void PanelController::OnInitDialog()
{
    if (!view) return;
    for (const ControlPlacement& placement : controlPlacements) view->PlaceControl(placement);
    for (const SliderBinding& slider : sliderBindings)
        view->SetSliderRange(slider.controlId, SliderMinimum(slider), SliderMaximum(slider));
    view->ShowAboutIcon();
    view->StartTimer(refreshTimerId, refreshPeriodMs);
}

bool PanelController::ReadParameter(DWORD parameter, float* value)
{
    MP_DATA data = 0.0f;
    if (!mediaParams || FAILED(mediaParams->GetParam(parameter, &data))) return false;
    *value = data;
    return true;
}

void PanelController::OnTimer()
{
    if (!view || !mediaParams) return;
    // A parameter the filter cannot read leaves its control as it is.
    float value = 0.0f;
    for (const SliderBinding& slider : sliderBindings)
        if (ReadParameter(slider.parameter, &value) && !std::isnan(value))
            view->SetSliderPosition(slider.controlId, PositionFromValue(value));
    for (const SwitchBinding& button : switchBindings)
        if (ReadParameter(button.parameter, &value)) view->SetChecked(button.controlId, value != 0.0f);
}

void PanelController::SendValue(IParamUiCallback* callback, DWORD parameter, float value)
{
    DWORD index = parameter;
    MP_DATA data = value;
    callback->OnValuesChanged(&index, 1, &data);
}

void PanelController::SendCapture(IParamUiCallback* callback, DWORD parameter, bool begin)
{
    DWORD index = parameter;
    if (begin) callback->OnCaptureBegin(&index, 1);
    else callback->OnCaptureEnd(&index, 1);
}

void PanelController::OnSliderMoved(int controlId, bool horizontal)
{
    if (!view) return;
    view->MarkModified();
    if (!uiCallback) return;
    const SliderBinding* slider = FindSlider(controlId);
    if (!slider || IsHorizontal(*slider) != horizontal) return;
    IParamUiCallback* callback = uiCallback;
    IMediaParams* params = mediaParams;
    HeldReference<IParamUiCallback> holdCallback(callback);
    HeldReference<IMediaParams> holdParams(params);
    int position = view->SliderPosition(controlId);
    SendValue(callback, slider->parameter, static_cast<float>(position));
    // The partner slider is not moved here; the next tick shows its new value.
    MP_DATA linked = 0.0f;
    if (slider->partner != noPartner && params && SUCCEEDED(params->GetParam(slider->linkParameter, &linked)) &&
        linked != 0.0f) {
        const int partnerPosition =
            slider->mirrored ? SliderMinimum(*slider) + SliderMaximum(*slider) - position : position;
        SendValue(callback, slider->partner, static_cast<float>(partnerPosition));
    }
}

void PanelController::OnSliderPressed(int controlId)
{
    const SliderBinding* slider = FindSlider(controlId);
    if (uiCallback && slider) SendCapture(uiCallback, slider->parameter, true);
}

void PanelController::OnSliderReleased(int controlId)
{
    const SliderBinding* slider = FindSlider(controlId);
    if (uiCallback && slider) SendCapture(uiCallback, slider->parameter, false);
}

void PanelController::OnSwitchClicked(int controlId)
{
    const SwitchBinding* button = FindSwitch(controlId);
    if (!view || !button) return;
    view->MarkModified();
    float state = view->IsChecked(controlId) ? 1.0f : 0.0f;
    if (!uiCallback) return;
    IParamUiCallback* callback = uiCallback;
    HeldReference<IParamUiCallback> hold(callback);
    SendCapture(callback, button->parameter, true);
    SendValue(callback, button->parameter, state);
    SendCapture(callback, button->parameter, false);
}

void PanelController::OnWebSite()
{
    if (view) view->OpenWebSite(webSiteAddress, webSiteShowCommand);
}

void PanelController::OnAbout()
{
    if (view) view->ShowMessage(aboutCaption, aboutText, aboutStyle);
}

void PanelController::OnDestroy()
{
    if (view) view->StopTimer(refreshTimerId);
}

}  // namespace corvane
