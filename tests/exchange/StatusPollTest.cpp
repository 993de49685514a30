// The status poll's paced waits against a link and a clock of the test's
// own: what a query costs on the clock, a query that fails, a clock that
// runs backwards, and a new clock, each as the sleeps the poll makes.

#include <src/exchange/StatusPoll.h>

#include <talvane/Hooks.h>

#include <tests/support/BusTest.h>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using talvane::exchange::PollOutcome;
using talvane::exchange::StatusPoll;

// One reply of the test's tester: the status it gives (none: the query
// fails) and the milliseconds the query takes on the clock.
struct Reply {
    const char* status;
    unsigned long long ms;
};

class PacedPoll : public ::testing::Test {
protected:
    void SetUp() override
    {
        TalvaneSetSleepHook(&Slept, this);
        TalvaneSetClockHook(&Clock, this);
        TalvaneSetStatusPacing(20);
    }
    void TearDown() override
    {
        TalvaneSetStatusPacing(0);
        TalvaneSetClockHook(nullptr, nullptr);
        TalvaneSetSleepHook(&talvane_test::RecordSleep, nullptr);
    }

    // The link of the poll: every query takes the next reply.
    struct Bus {
        PacedPoll* test;
        bool Write(const char*) { return true; }
        bool Read(char*, int) { return false; }
        bool Query(const char*, char* reply, int)
        {
            ++test->queries;
            if (test->replies.empty())
                return false;
            const Reply next = test->replies.front();
            test->replies.pop_front();
            test->nowUs += next.ms * 1000;
            if (!next.status)
                return false;
            std::strcpy(reply, next.status);
            return true;
        }
    };

    std::vector<unsigned long> Poll(const StatusPoll& poll)
    {
        slept.clear();
        queries = 0;
        Bus bus{this};
        char reply[32] = {};
        outcome = talvane::exchange::PollStatus(bus, poll, reply, 0);
        return slept;
    }

    static void Slept(unsigned long milliseconds, int /*alertable*/, void* context)
    {
        auto* test = static_cast<PacedPoll*>(context);
        test->slept.push_back(milliseconds);
        test->nowUs += milliseconds * 1000ULL;
    }
    static unsigned long long Clock(void* context)
    {
        const auto* test = static_cast<PacedPoll*>(context);
        return test->backwards ? 1000000000000ULL - test->nowUs : test->nowUs;
    }

    std::deque<Reply> replies;
    std::vector<unsigned long> slept;
    int queries = 0;
    unsigned long long nowUs = 5000000;
    bool backwards = false;
    PollOutcome outcome = PollOutcome::Accepted;
};

bool One(int status) { return status == 1; }

using Sleeps = std::vector<unsigned long>;

// A query that fails (a time-out of 3 s) ends the wait it falls in and
// stands for the pass's own query; its time is no turnaround of the
// tester's, so the next wait is paced as before.
TEST_F(PacedPoll, FailedQueryEndsItsWaitAndLeavesTheTurnaroundAsItWas)
{
    replies = {{"0", 5}, {nullptr, 3000}, {"0", 5}, {"0", 5}, {"0", 5}, {"0", 5}};
    EXPECT_EQ(Poll(StatusPoll::Until("COND?", One).Passes(3).Pausing(100)), (Sleeps{20, 20, 20, 20, 25}));
    EXPECT_EQ(outcome, PollOutcome::Exhausted);
    EXPECT_EQ(queries, 6);
    EXPECT_TRUE(replies.empty());
}

// A clock that runs backwards (a station's clock set back) never cuts a
// wait short: its sleeps still add up to the wait.
TEST_F(PacedPoll, ClockThatRunsBackwardsStillWaitsTheWholeWait)
{
    backwards = true;
    replies = {{"0", 5}, {"0", 5}, {"0", 5}, {"0", 5}, {"0", 5}, {"0", 5}};
    EXPECT_EQ(Poll(StatusPoll::Until("COND?", One).Passes(2).Pausing(100)), (Sleeps{20, 20, 20, 20, 20}));
    EXPECT_EQ(outcome, PollOutcome::Exhausted);
}

// A turnaround timed on one clock is forgotten when the host sets another:
// the first wait on the new clock is paced from its start.
TEST_F(PacedPoll, NewClockForgetsTheTurnaroundOfTheOld)
{
    replies = {{"0", 400}, {"1", 400}};
    Poll(StatusPoll::Until("COND?", One).Passes(2).Pausing(500));
    TalvaneSetClockHook(&Clock, this);
    replies = {{"1", 5}};
    EXPECT_EQ(Poll(StatusPoll::Until("COND?", One).LeadIn(1, 400)), (Sleeps{20}));
    EXPECT_EQ(outcome, PollOutcome::Accepted);
}

// A reply at the budget's end: the slice and its query that would pass the
// end are not made; one sleep takes the wait to its end.
TEST_F(PacedPoll, SliceThatWouldPassTheEndIsNotMade)
{
    replies = {{"0", 7}, {"0", 7}, {"0", 7}, {"0", 7}, {"0", 7}};
    EXPECT_EQ(Poll(StatusPoll::Until("COND?", One).Passes(2).Pausing(100)), (Sleeps{20, 20, 20, 19}));
    EXPECT_EQ(outcome, PollOutcome::Exhausted);
}

}  // namespace
