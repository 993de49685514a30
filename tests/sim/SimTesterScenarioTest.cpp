// The faults a station meets, as scenarios of the simulated tester: each one
// seen through the tester's replies, and through the library where the bus is
// what goes wrong.

#include <talvane/TalvaneDLL.h>

#include <sim/tester/SimTester.h>
#include <sim/tester/TesterProbe.h>

#include <tests/support/BusTest.h>

#include <algorithm>
#include <string>

using talvane_test::BusTest;

namespace {

// A helper that returns a value cannot use ASSERT_TRUE, so an unknown name is recorded as a
// failure and the test runs on with the scenario as the lookup left it.
sim::Scenario Named(const char* name)
{
    sim::Scenario scenario;
    EXPECT_TRUE(sim::ScenarioByName(name, scenario)) << name;
    return scenario;
}

const char* const kNoError = "0,\"No error\"";

TEST(SimTesterScenario, EveryListedNameResolvesAndKeepsTheSeed)
{
    const auto list = sim::ScenarioList();
    ASSERT_FALSE(list.empty());
    for (const auto& entry : list) {
        SCOPED_TRACE(entry.first);
        sim::Scenario scenario;
        // Set before the lookup, so a lookup that replaced the whole structure would lose the 42
        // and fail the check below.
        scenario.seed = 42;
        EXPECT_TRUE(sim::ScenarioByName(entry.first, scenario));
        EXPECT_EQ(scenario.name, entry.first);
        EXPECT_EQ(scenario.seed, 42u);
        EXPECT_FALSE(entry.second.empty());
    }
    // A failed lookup must leave its argument alone: a new scenario still bears the name "normal"
    // afterwards.
    sim::Scenario scenario;
    EXPECT_FALSE(sim::ScenarioByName("no-such-scenario", scenario));
    EXPECT_EQ(scenario.name, "normal");
}

TEST(SimTesterScenario, HandsetThatNeverAnswersLeavesTheCallIdle)
{
    sim::TesterProbe probe(Named("no-call"));
    probe.Write("CONF:CSYS GSM");
    // A minute on the simulated clock. The handset does camp in that time, so the 0 below means a
    // call that is not answered and not a handset that found no cell.
    probe.Pass(60000);
    EXPECT_EQ(probe.Query(":STAT:OPER:SIGN:COND?"), "0");
    EXPECT_TRUE(probe.Model().handset.Camped());
}

TEST(SimTesterScenario, HandsetThatNeverAttachesStaysDetached)
{
    sim::TesterProbe probe(Named("no-attach"));
    probe.Write("CONF:CSYS EGPR");
    // The attach is asked for again every 1000 ms, 40 s in all, so repeating the request does not
    // get round the scenario either.
    for (int pass = 0; pass < 40; ++pass) {
        probe.Write("CONF:EGPR:BS:ATT ON");
        probe.Pass(1000);
    }
    EXPECT_EQ(probe.Query("STAT:OPER:SIGN:EGPRS:COND?"), "0");
}

TEST(SimTesterScenario, DroppedCallFallsBackToIdleModeAndSaysSo)
{
    const sim::Scenario scenario = Named("call-drop");
    sim::TesterProbe probe(scenario);
    probe.Write("CONF:CSYS GSM");
    // The set-up time varies, so the wait takes its upper bound; a shorter one could find the call
    // not yet connected and miss the 4.
    probe.Pass(scenario.campDelay + scenario.callSetUp.most);
    EXPECT_EQ(probe.Query(":STAT:OPER:SIGN:COND?"), "4");
    // The queue has to be empty before the drop; otherwise the entry read after it could stem from
    // the set-up.
    EXPECT_EQ(probe.NextError(), kNoError);
    probe.Pass(static_cast<unsigned long>(scenario.dropCallAfter));
    const std::string entry = probe.NextError();
    EXPECT_EQ(entry, "201,\"IDLE mode; call lost\"");
    EXPECT_EQ(probe.Query(":STAT:OPER:SIGN:COND?"), "0");
    EXPECT_EQ(probe.Query(":MEAS:ARR:RFTX:ALL? 10"), "210,\"FETCH Timeout\"");
}

TEST(SimTesterScenario, StuckErrorQueueNeverAnswersNoError)
{
    sim::TesterProbe probe(Named("stuck-error-queue"));
    probe.Write("*CLS");
    // Reading does not use the entry up and the "*CLS" above did not remove it, so a client that
    // reads until "No error" needs a limit of its own. ASSERT stops at the first mismatch instead
    // of reporting it forty times.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(probe.NextError(), "-310,\"System error; error queue stuck\"");
}

TEST(SimTesterScenario, FetchTimeoutFollowsALeadingErrorCode)
{
    const sim::Scenario scenario = Named("fetch-timeout");
    sim::TesterProbe probe(scenario);
    probe.Write("CONF:CSYS EGPR");
    probe.Write("CONF:EGPR:BS:ATT ON");
    probe.Pass(scenario.campDelay + scenario.attachTime.most);
    probe.Write(":CALL:EGPR:MODE TX");
    probe.Pass(scenario.transferStart.most);
    // State 5 shows the transfer is running, so the time-out that follows comes from the scenario
    // and not from a missing connection, which would give the same text.
    EXPECT_EQ(probe.Query(" STAT:OPER:SIGN:EGPR:COND?"), "5");
    const std::string reply = probe.Query(":MEAS:EGPR:ARR:RFTX:ALL? 20");
    const std::size_t at = reply.find("FETCH Timeout");
    ASSERT_NE(at, std::string::npos);
    // The text does not open the reply: the code and its comma come first, so code that looks for
    // "FETCH Timeout" has to search the reply and not compare its start.
    EXPECT_GT(at, 0u);
    EXPECT_EQ(probe.Query(":CALC:MAV?"), sim::kNoReply);
    // The queue answers oldest first, so the time-out of the measurement comes out ahead of
    // anything the CALC query queued after it.
    EXPECT_EQ(probe.NextError(), "210,\"FETCH Timeout\"");
}

TEST(SimTesterScenario, TesterWithoutEdgeRefusesEgprs)
{
    sim::TesterProbe probe(Named("no-edge"));
    const std::string options = probe.Query("*OPT?");
    EXPECT_EQ(options.find("EDGE"), std::string::npos);
    probe.Write(":CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001800");
    EXPECT_EQ(probe.NextError(), "-241,\"Hardware missing\"");
    // The message is carried out unit by unit: NONE took effect before EGPR was refused, and the
    // refusal did not undo it.
    EXPECT_EQ(probe.Query(":CONF:CSYS?"), "NONE");
    probe.Write(":CALL:EGPR:MODE TX");
    EXPECT_EQ(probe.NextError(), "-241,\"Hardware missing\"");
}

class SimTesterOnTheBus : public BusTest {
protected:
    // Attaches the named tester to the bus before the fixture's own `tester` is released. Call it
    // before GpibConnect, so that the library opens this device.
    std::shared_ptr<sim::SimTester> Plug(const char* name)
    {
        auto device = sim::AttachTester(Named(name));
        tester.reset();
        return device;
    }

    // Looks for one transcript line with both the given start and the given end, whatever stands
    // between. The end tells real faults from injected ones: "ERR EABO" does not match a line that
    // ends in "ERR EABO (injected)".
    bool Has(const std::string& prefix, const std::string& suffix) const
    {
        const auto lines = Transcript();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            // The size check keeps the unsigned subtraction from wrapping on a line shorter than
            // the suffix; the prefix needs none, as compare stops at the end of the line.
            return line.compare(0, prefix.size(), prefix) == 0 && line.size() >= suffix.size() &&
                   line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
        });
    }
};

TEST_F(SimTesterOnTheBus, LibraryReadsTheIdentity)
{
    Plug("normal");
    ASSERT_TRUE(GpibConnect());
    ASSERT_TRUE(GpibWrite("*IDN?"));
    char reply[101] = {};
    ASSERT_TRUE(GpibRead(reply, sizeof reply));
    // The library hands over the line feed that ends the reply; the probe's Query leaves it off.
    EXPECT_STREQ(reply, "TALVANE,SIMULATED TESTER,0,1.0\n");
    EXPECT_TRUE(GpibReset());
}

TEST_F(SimTesterOnTheBus, ReadWithNothingToSendEndsInTheBusTimeOut)
{
    Plug("normal");
    ASSERT_TRUE(GpibConnect());
    ASSERT_TRUE(GpibWrite("*CLS"));
    // Taken after the connect and the write, so the difference is the time of the read alone.
    const unsigned long long before = sim::bus::Now();
    char reply[101] = {};
    EXPECT_FALSE(GpibRead(reply, sizeof reply));
    EXPECT_EQ(sim::bus::Now() - before, 3000u);
    // The buffer has 101 bytes but the bus call asks for 100, which leaves room for the
    // terminating zero.
    EXPECT_TRUE(Has("ibrd 1 100", "ERR EABO"));
}

// A read that no reply ends costs the descriptor's time-out (3 s at code 12)
// on the bus clock, whether the tester stayed silent or the scenario injected
// the time-out: the library's open sees the same calls at the same times.
TEST_F(SimTesterOnTheBus, InjectedReadTimeOutTakesTheBusTimeOut)
{
    struct Case {
        const char* cause;
        bool injected;
        const char* clock;  // after the open
    };
    // The open's two settles of 200 ms and the time-out; the simulated tester
    // takes 5 ms over "*IDN?" as well, where the silent one takes none.
    const Case cases[] = {{"silent tester", false, "at 3400"}, {"read-timeout", true, "at 3405"}};
    std::vector<std::vector<std::string>> runs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        // Puts clock and transcript back to their start; the absolute times and the comparison of
        // the two runs both depend on it.
        sim::bus::Reset();
        if (c.injected)
            Plug("read-timeout");
        else
            sim::bus::AttachScripted(4);
        GpibConnect();
        // Writes the time as the last transcript line. It is checked and then taken off, because
        // 3400 and 3405 differ by design while the calls before it must not.
        sim::bus::Note("at " + std::to_string(sim::bus::Now()));
        std::vector<std::string> lines = Transcript();
        EXPECT_EQ(lines.back(), c.clock);
        lines.pop_back();
        // The mark of an injected fault, 11 characters with its leading space, is cut off, so that
        // the two runs can be compared line by line.
        for (std::string& line : lines)
            if (line.size() > 11 && line.compare(line.size() - 11, 11, " (injected)") == 0)
                line.erase(line.size() - 11);
        runs.push_back(lines);
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_THAT(runs[1], testing::Contains("ibrd 1 1024 ERR EABO"));
}

TEST_F(SimTesterOnTheBus, StuckErrorQueueMakesTheResetFail)
{
    Plug("stuck-error-queue");
    ASSERT_TRUE(GpibConnect());
    // The fault shows at the reset; the open before it succeeds with the same stuck queue.
    EXPECT_FALSE(GpibReset());
}

TEST_F(SimTesterOnTheBus, SlowTesterTakesItsLatencyOverEachMessage)
{
    const auto device = Plug("slow");
    ASSERT_TRUE(GpibConnect());
    const unsigned long long before = sim::bus::Now();
    ASSERT_TRUE(GpibWrite("CONF:CSYS GSM"));
    EXPECT_EQ(sim::bus::Now() - before, 250u);  // "slow": 250 ms over each message
}

// One injected fault: what GpibConnect returns under it, and the start and end of the transcript
// line it leaves. A failed read or write still lets the connect succeed; a failed ibdev does not.
struct BusFaultCase {
    const char* scenario;
    bool connects;
    const char* callPrefix;
    const char* ending;
};

TEST_F(SimTesterOnTheBus, BusFaultsOfTheScenarioAreInjected)
{
    const BusFaultCase cases[] = {
        {"read-timeout", true, "ibrd 1 1024", "ERR EABO (injected)"},
        {"write-fails", true, "ibwrt 1 \"*IDN?\"", "ERR ENOL (injected)"},
        {"no-board", false, "ibdev 0 4", "ERR ENEB (injected)"},
    };
    for (const BusFaultCase& c : cases) {
        SCOPED_TRACE(c.scenario);
        // Without the reset, a line left by the case before could satisfy Has.
        sim::bus::Reset();
        Plug(c.scenario);
        EXPECT_EQ(GpibConnect(), c.connects);
        EXPECT_TRUE(Has(c.callPrefix, c.ending));
    }
}

}  // namespace
