// The host's own COM extensions: the silence flag on its media samples and the
// callbacks for edits made in a plug-in's panel. No SDK declares them, so they are
// declared here for every flavour, in the host's slot order.
#pragma once

#include "platform/com.h"

// {447DA113-4AC8-4833-849A-2BA285E1E52B}
constexpr IID IID_ISampleFlags = {0x447DA113, 0x4AC8, 0x4833, {0x84, 0x9A, 0x2B, 0xA2, 0x85, 0xE1, 0xE5, 0x2B}};
// {B8E0480A-E08D-4A5D-9228-248017032368}
constexpr IID IID_IParamUiCallback = {0xB8E0480A, 0xE08D, 0x4A5D, {0x92, 0x28, 0x24, 0x80, 0x17, 0x03, 0x23, 0x68}};
// {F5011136-C416-48B9-8C35-E7C5F9AA6FDF}
constexpr IID IID_ISetParamUiCallback = {0xF5011136, 0xC416, 0x48B9, {0x8C, 0x35, 0xE7, 0xC5, 0xF9, 0xAA, 0x6F, 0xDF}};

// Answered by the host's media samples: whether the sample's audio is silence.
struct ISampleFlags : public IUnknown {
    // Non-zero when the sample holds silence.
    virtual BOOL STDMETHODCALLTYPE GetSilence() = 0;
    // Sets the sample's silence flag; callers ignore the result.
    virtual HRESULT STDMETHODCALLTYPE SetSilence(BOOL silent) = 0;

protected:
    ~ISampleFlags() = default;
};

// Edits made by the user in a plug-in's own panel, as parameter indices and
// display values. Implemented by the host and by the plug-in's automation object.
struct IParamUiCallback : public IUnknown {
    // The user has taken hold of the controls of these parameters.
    virtual HRESULT STDMETHODCALLTYPE OnCaptureBegin(DWORD* indices, DWORD count) = 0;
    // The user has set these parameters to these display values.
    virtual HRESULT STDMETHODCALLTYPE OnValuesChanged(DWORD* indices, DWORD count, float* values) = 0;
    // The user has let go of the controls of these parameters.
    virtual HRESULT STDMETHODCALLTYPE OnCaptureEnd(DWORD* indices, DWORD count) = 0;

protected:
    ~IParamUiCallback() = default;
};

// Through it the host registers the callback that hears of the panel's edits.
struct ISetParamUiCallback : public IUnknown {
    // Keeps a reference to callback (null clears it) and drops the previous one.
    virtual HRESULT STDMETHODCALLTYPE SetParamUiCallback(IParamUiCallback* callback) = 0;

protected:
    ~ISetParamUiCallback() = default;
};
