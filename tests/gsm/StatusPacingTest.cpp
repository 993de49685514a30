// Status pacing against the simulated tester, in virtual time: a plan of the
// signalling driver's members (a GSM call and its bit error ratio, an EGPRS
// attach, transfer, measurement, handover, transfer checks and detach) under every
// scenario and a few seeds, once with pacing off and once at 1, 20 and 200 ms.
// Paced, every member gives the same result and values and ends no later on
// the bus clock than unpaced, its status queries' turnaround included (a
// paced wait is a budget on the library's clock); it sleeps no longer and
// only sends more status queries. Where the handset never reaches the state,
// the member takes exactly the bus time it takes unpaced.

#include <talvane/TalvaneDLL.h>

#include <sim/tester/SimTester.h>

#include <tests/support/BusTest.h>
#include "MemberPlan.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using talvane_test::BusTest;

namespace {

using talvane_test::MemberPlan;

struct StepRun {
    std::string outcome;
    unsigned long long busMs;  // the member's time on the bus clock
    unsigned long slept;       // the library's sleeps, in ms
    std::size_t queries;       // status queries sent
    std::vector<std::string> lines;  // the member's transcript
};

// The milliseconds of the transcript's sleep lines and its status queries.
void Tally(const std::vector<std::string>& lines, unsigned long& slept, std::size_t& queries)
{
    slept = 0;
    queries = 0;
    for (const std::string& line : lines) {
        if (line.rfind("sleep", 0) == 0)
            slept += std::strtoul(line.c_str() + line.find(' ') + 1, nullptr, 10);
        else if (line.rfind("ibwrt", 0) == 0 && line.find("COND?") != std::string::npos)
            ++queries;
    }
}

class StatusPacing : public BusTest {
protected:
    void TearDown() override
    {
        TalvaneSetStatusPacing(0);
        BusTest::TearDown();
    }

    std::vector<StepRun> RunPlan(const sim::Scenario& scenario, unsigned long pacing)
    {
        tester.reset();
        std::vector<StepRun> runs;
        for (talvane_test::MemberRun& member : talvane_test::RunMemberPlan(scenario, pacing)) {
            StepRun run;
            run.outcome = member.outcome;
            run.busMs = member.busMs;
            run.lines = std::move(member.lines);
            Tally(run.lines, run.slept, run.queries);
            runs.push_back(run);
        }
        return runs;
    }
};

// The intervals the tests pace at: the shortest the demo takes, the default,
// and one longer than the 100 ms waits (which then stay one sleep).
const unsigned long kIntervals[] = {1, TALVANE_STATUS_PACING_DEFAULT, 200};

std::string IntervalName(unsigned long interval)
{
    return interval == TALVANE_STATUS_PACING_DEFAULT ? "the default interval" : std::to_string(interval) + " ms";
}

TEST_F(StatusPacing, EveryScenarioGivesTheSameResultsNoLaterOnTheBusClock)
{
    for (const auto& entry : sim::ScenarioList()) {
        for (std::uint32_t seed : {1u, 7u, 2024u}) {
            sim::Scenario scenario;
            ASSERT_TRUE(sim::ScenarioByName(entry.first, scenario));
            scenario.seed = seed;
            const std::vector<StepRun> plain = RunPlan(scenario, 0);
            for (unsigned long interval : kIntervals) {
                const std::vector<StepRun> paced = RunPlan(scenario, interval);
                ASSERT_EQ(plain.size(), paced.size());
                for (std::size_t i = 0; i < plain.size(); ++i) {
                    SCOPED_TRACE(entry.first + ", seed " + std::to_string(seed) + ", " + IntervalName(interval) +
                                 ", " + MemberPlan()[i].name);
                    EXPECT_EQ(paced[i].outcome, plain[i].outcome);
                    EXPECT_LE(paced[i].busMs, plain[i].busMs);
                    EXPECT_LE(paced[i].slept, plain[i].slept);
                    EXPECT_GE(paced[i].queries, plain[i].queries);
                }
            }
        }
    }
}

// A handset that never sets up the call or never attaches, and a tester slow
// over every message: the paced wait runs to the whole ceiling, in more
// queries, and its queries' bus time comes out of its sleeps, so that it ends
// at the very millisecond the unpaced one does.
TEST_F(StatusPacing, HandsetThatNeverAnswersTakesTheUnpacedBusTime)
{
    struct Case {
        const char* scenario;
        std::size_t step;
        unsigned long latency;  // 0: the scenario's own
    };
    for (const Case c : {Case{"no-call", 2, 0}, Case{"no-attach", 6, 0}, Case{"no-call", 2, 250},
                         Case{"no-attach", 6, 150}}) {
        sim::Scenario scenario;
        ASSERT_TRUE(sim::ScenarioByName(c.scenario, scenario));
        if (c.latency)
            scenario.latency = c.latency;
        const std::vector<StepRun> plain = RunPlan(scenario, 0);
        for (unsigned long interval : kIntervals) {
            SCOPED_TRACE(std::string(c.scenario) + ", " + std::to_string(scenario.latency) + " ms a message, " +
                         IntervalName(interval));
            const std::vector<StepRun> paced = RunPlan(scenario, interval);
            EXPECT_EQ(paced[c.step].outcome, "0");
            EXPECT_EQ(paced[c.step].busMs, plain[c.step].busMs);
            EXPECT_LT(paced[c.step].slept, plain[c.step].slept);
            EXPECT_GT(paced[c.step].queries, plain[c.step].queries);
        }
    }
}

// The interval a host gets by asking for the default is the documented 20 ms:
// every paced sleep of a wait that runs out is a slice of 20 ms but its last.
TEST_F(StatusPacing, DefaultIntervalIsTwentyMilliseconds)
{
    sim::Scenario scenario;
    ASSERT_TRUE(sim::ScenarioByName("no-call", scenario));
    const std::vector<StepRun> byDefault = RunPlan(scenario, TALVANE_STATUS_PACING_DEFAULT);
    const std::vector<StepRun> twenty = RunPlan(scenario, 20);
    for (std::size_t i = 0; i < byDefault.size(); ++i) {
        SCOPED_TRACE(MemberPlan()[i].name);
        EXPECT_EQ(byDefault[i].lines, twenty[i].lines);
    }
    // The call set-up's first 10 waits of 500 ms, each 19 slices of 20 ms
    // with a status query of 5 ms after each, then the 25 ms left before the
    // poll's own query; the wait before its last query, whose reply is not
    // examined, whole.
    std::vector<std::string> expected;
    for (int wait = 0; wait < 10; ++wait) {
        expected.insert(expected.end(), 19, "sleepex 20");
        expected.push_back("sleepex 25");
    }
    expected.push_back("sleepex 500");
    std::vector<std::string> sleeps;
    for (const std::string& line : byDefault[2].lines)
        if (line.rfind("sleep", 0) == 0)
            sleeps.push_back(line);
    EXPECT_EQ(sleeps, expected);
}

unsigned long long StoppedClock(void* /*context*/) { return 1000000; }

// A host whose clock does not move while the library sleeps (a sleep hook of
// its own, and no clock hook to match): a paced wait still never sleeps
// longer than its unpaced length, and a handset that never answers gets the
// same sleeps as unpaced, in slices.
TEST_F(StatusPacing, ClockThatStandsStillKeepsEachWaitToItsLength)
{
    sim::Scenario scenario;
    ASSERT_TRUE(sim::ScenarioByName("no-call", scenario));
    const std::vector<StepRun> plain = RunPlan(scenario, 0);
    for (unsigned long interval : kIntervals) {
        SCOPED_TRACE(IntervalName(interval));
        sim::bus::Reset();
        TalvaneSetStatusPacing(interval);
        TalvaneSetClockHook(&StoppedClock, nullptr);
        auto device = sim::AttachTester(scenario);
        CGpibManager* manager = TalvaneCreateGpibManager();
        {
            GSMWT4400 gsm(manager);
            for (std::size_t i = 0; i < 2; ++i)
                MemberPlan()[i].run(gsm);
            Forget();
            EXPECT_EQ(MemberPlan()[2].run(gsm), "0");
        }
        TalvaneDestroyGpibManager(manager);
        unsigned long slept = 0;
        std::size_t queries = 0;
        Tally(Transcript(), slept, queries);
        EXPECT_EQ(slept, plain[2].slept);
        EXPECT_GT(queries, plain[2].queries);
    }
}

// Paced, a normal plan takes less bus time: the waits end once the handset is there.
TEST_F(StatusPacing, NormalHandsetEndsTheWaitsEarly)
{
    sim::Scenario scenario;
    const std::vector<StepRun> plain = RunPlan(scenario, 0);
    for (unsigned long interval : kIntervals) {
        SCOPED_TRACE(IntervalName(interval));
        const std::vector<StepRun> paced = RunPlan(scenario, interval);
        unsigned long long plainTotal = 0;
        unsigned long long pacedTotal = 0;
        for (std::size_t i = 0; i < plain.size(); ++i) {
            plainTotal += plain[i].busMs;
            pacedTotal += paced[i].busMs;
        }
        EXPECT_LT(pacedTotal, plainTotal);
    }
}

}  // namespace
