// The demo's hold of the call against a stop: the hold passes in slices with
// the stop flag looked at before each, so that Ctrl-C or SIGTERM during it
// ends the wait within a slice, and a hold with no stop passes whole.

#include <cli/demo/DemoPlan.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

TEST(DemoHold, HoldPassesInSlicesAndEndsAtTheSliceAfterAStop)
{
    struct Case {
        const char* what;
        unsigned long holdMs;
        unsigned long sliceMs;
        std::size_t stopAfter;  // slices passed before the stop is asked; 0 never
        std::vector<unsigned long> passed;
    } cases[] = {
        {"no stop", 5000, 100, 0, std::vector<unsigned long>(50, 100)},
        {"a last slice shorter", 250, 100, 0, {100, 100, 50}},
        {"stopped after three slices", 5000, 100, 3, {100, 100, 100}},
        {"stopped before it starts", 5000, 100, 0xffff, {}},
        {"no slicing", 5000, 0, 0, {5000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned long> passed;
        const bool stoppedAtOnce = c.stopAfter == 0xffff;
        const auto hold = talvane_cli::GivingWayToStop(
            [&passed](unsigned long ms) { passed.push_back(ms); },
            [&] { return stoppedAtOnce || (c.stopAfter != 0 && passed.size() >= c.stopAfter); }, c.sliceMs);
        hold(c.holdMs);
        EXPECT_EQ(passed, c.passed);
    }
}

}  // namespace
