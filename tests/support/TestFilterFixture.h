// Fixture for tests of the filter and pin bases: a TestFilter for each test, taken
// down the same way after every one.
#pragma once

#include "support/ComTesting.h"
#include "support/TestFilter.h"

namespace corvane {

// Before each test: a TestFilter with one reference. After it: the filter is stopped,
// both its pins are disconnected, and giving up that reference must destroy it, with
// no module object left alive. A test that hands the filter fakes of its own checks
// their counts after calling this TearDown.
class TestFilterFixture : public LiveObjectTest {
protected:
    void SetUp() override;
    void TearDown() override;

    TestFilter* filter = nullptr;
};

}  // namespace corvane
