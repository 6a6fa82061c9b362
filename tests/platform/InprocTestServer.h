// What the tests know of the in-process test server library: its class, its
// interface, its registry keys and how to force a result from its registration.
#pragma once

#include "platform/com.h"

// {6B8E4C1A-3F0D-4E6B-9A2C-71D5E0B4F893}
constexpr CLSID CLSID_TestObject = {0x6B8E4C1A, 0x3F0D, 0x4E6B, {0x9A, 0x2C, 0x71, 0xD5, 0xE0, 0xB4, 0xF8, 0x93}};
// {6B8E4C1B-3F0D-4E6B-9A2C-71D5E0B4F893}
constexpr IID IID_ITestValue = {0x6B8E4C1B, 0x3F0D, 0x4E6B, {0x9A, 0x2C, 0x71, 0xD5, 0xE0, 0xB4, 0xF8, 0x93}};

constexpr const char* testServerClassKey = "CLSID\\{6B8E4C1A-3F0D-4E6B-9A2C-71D5E0B4F893}";
constexpr const char* testServerKey = "CLSID\\{6B8E4C1A-3F0D-4E6B-9A2C-71D5E0B4F893}\\InprocServer32";

// Hexadecimal HRESULT that DllRegisterServer and DllUnregisterServer return when set.
constexpr const char* testServerResultVariable = "CORVANE_TEST_SERVER_RESULT";

// When set, DllRegisterServer never returns once it has registered: a registration that hangs.
constexpr const char* testServerHangVariable = "CORVANE_TEST_SERVER_HANG";

// The value every object of the class answers.
constexpr LONG testValue = 42;

struct ITestValue : IUnknown {
    virtual LONG STDMETHODCALLTYPE Value() = 0;

protected:
    ~ITestValue() = default;
};
