// Fixture for tests of the filter and pin bases.
#include "support/TestFilterFixture.h"

namespace corvane {

void TestFilterFixture::SetUp()
{
    LiveObjectTest::SetUp();
    filter = TestFilter::New();
}

void TestFilterFixture::TearDown()
{
    filter->Stop();
    filter->input.Disconnect();
    filter->output.Disconnect();
    EXPECT_EQ(0u, filter->Release());
    LiveObjectTest::TearDown();
}

}  // namespace corvane
