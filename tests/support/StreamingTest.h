// Fixture for tests that stream through filters: COM is initialised on the test's
// thread (the runtime's allocators are made through it), and no module object may
// outlive the test.
#pragma once

#include "support/ComTesting.h"

namespace corvane {

class StreamingTest : public LiveObjectTest {
protected:
    void SetUp() override
    {
        LiveObjectTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    }

    void TearDown() override
    {
        CoUninitialize();
        LiveObjectTest::TearDown();
    }
};

}  // namespace corvane
