// Fixture of the Wine tests that use this build's Brivo.dll as a host does: the library
// is registered once for the test suite, the way the system's tool does it (on a thread
// with COM), and unregistered after it.
#pragma once

#include "support/ComTesting.h"
#include "support/WineLibrary.h"

#include <string>

namespace corvane {

class RegisteredLibraryTest : public LiveObjectTest {
protected:
    static std::string LibraryPath() { return WinePathOf(BRIVO_LIBRARY); }

    static void SetUpTestSuite()
    {
        CoInitialize(nullptr);
        registration = CallRegistrationEntry(LibraryPath(), "DllRegisterServer");
        CoUninitialize();
    }
    static void TearDownTestSuite()
    {
        if (FAILED(registration)) return;
        CoInitialize(nullptr);
        CallRegistrationEntry(LibraryPath(), "DllUnregisterServer");
        CoUninitialize();
    }

    void SetUp() override
    {
        LiveObjectTest::SetUp();
        ASSERT_EQ(S_OK, registration) << "DllRegisterServer of " << LibraryPath();
    }

    inline static HRESULT registration = E_FAIL;
};

}  // namespace corvane
