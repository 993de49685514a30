// CGpibManager's error-queue drain over a driver whose reads fail after
// delivering their bytes: the manager searches what a failed read left, so a
// "No error" that came before the failure ends the clear.

#include <tests/support/BusTest.h>

#include <src/gpib/GpibManager.h>

#include <algorithm>

using talvane_test::BusTest;

namespace {

using CutShortReads = BusTest;

TEST_F(CutShortReads, NoErrorDeliveredByAFailedReadEndsTheClearAfterOneQuery)
{
    CGpibManager manager;
    ASSERT_TRUE(manager.OpenGpib());
    Forget();
    EXPECT_TRUE(manager.ClearErrorQueue());
    // The manager pauses once after every query: one pause, one query.
    const auto lines = Transcript();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "sleep 200"), 1);
}

}  // namespace
