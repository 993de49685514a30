// The simulated handset's signalling, step by step in bus time: camping, the
// GSM call and its test loop, release, EGPRS attach, transfer, stop, detach
// and a handover, each step after its scenario delay.

#include <sim/tester/Measurements.h>
#include <sim/tester/TesterProbe.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const kGsmStatus = ":STAT:OPER:SIGN:COND?";
const char* const kEgprsStatus = ":STAT:OPER:SIGN:EGPR:COND?";

using sim::SplitFields;

// The steps are checked to the millisecond, so messages take no time here
// and each step takes one time, the least of its span.
sim::Scenario Instant()
{
    sim::Scenario scenario;
    scenario.latency = 0;
    for (sim::Span* span : {&scenario.callSetUp, &scenario.attachTime, &scenario.transferStart,
                            &scenario.handoverTime, &scenario.releaseTime})
        span->most = span->least;
    return scenario;
}

class SimTesterHandset : public ::testing::Test {
protected:
    sim::Scenario scenario = Instant();
    const sim::Scenario& s = scenario;
};

TEST_F(SimTesterHandset, GsmCallConnectsAfterCampingAndCallDelay)
{
    sim::TesterProbe probe(scenario);
    probe.Write("CONF:CSYS GSM");
    probe.Pass(s.campDelay + s.callSetUp.least - 1);
    EXPECT_EQ(probe.Query(kGsmStatus), "0");
    probe.Pass(1);
    EXPECT_EQ(probe.Query(kGsmStatus), "4");
}

TEST_F(SimTesterHandset, LoopClosesAfterLoopDelayAndReportsExactlyEight)
{
    sim::TesterProbe probe(scenario);
    probe.Write("CONF:CSYS GSM");
    probe.Pass(s.campDelay + s.callSetUp.least);
    probe.Write(":CALL:LOOP ON");
    EXPECT_EQ(probe.Query(kGsmStatus), "4");
    probe.Pass(s.loopDelay);
    EXPECT_EQ(probe.Query(kGsmStatus), "8");
    EXPECT_EQ(probe.NextError(), "0,\"No error\"");
}

TEST_F(SimTesterHandset, LoopWithoutCallIsASettingsConflict)
{
    sim::TesterProbe probe(scenario);
    probe.Write("CONF:CSYS GSM");
    probe.Write(":CALL:LOOP ON");
    EXPECT_EQ(probe.NextError(), "-221,\"Settings conflict\"");
    EXPECT_EQ(probe.Query(kGsmStatus), "0");
}

TEST_F(SimTesterHandset, ReleaseEndsTheCallAndTheHandsetCallsAgain)
{
    sim::TesterProbe probe(scenario);
    probe.Write("CONF:CSYS GSM");
    probe.Pass(s.campDelay + s.callSetUp.least);
    probe.Write(":CALL:LOOP ON");
    probe.Pass(s.loopDelay);
    probe.Write(":CALL:BSR");
    EXPECT_EQ(probe.Query(kGsmStatus), "8");  // the call stays up while it is released
    probe.Pass(s.releaseTime.least - 1);
    EXPECT_EQ(probe.Query(kGsmStatus), "8");
    probe.Pass(1);
    EXPECT_EQ(probe.Query(kGsmStatus), "0");
    probe.Pass(s.callSetUp.least);
    EXPECT_EQ(probe.Query(kGsmStatus), "4");
}

TEST_F(SimTesterHandset, EgprsAttachTransferStopDetach)
{
    sim::TesterProbe probe(scenario);
    probe.Write(":CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001800");
    probe.Write(":CONF:GSM:BS:LAI:LAC 1");
    probe.Write("CONF:EGPR:BS:ATT ON");
    probe.Pass(s.campDelay + s.attachTime.least - 1);
    EXPECT_EQ(probe.Query("STAT:OPER:SIGN:EGPRS:COND?"), "0");
    probe.Pass(1);
    EXPECT_EQ(probe.Query("STAT:OPER:SIGN:EGPRS:COND?"), "1");

    probe.Write(":CALL:EGPR:MODE TX");
    probe.Pass(s.transferStart.least);
    EXPECT_EQ(probe.Query("STAT:OPER:SIGN:EGPR:COND?"), "5");
    probe.Write(":CALL:EGPR:MODE STOP");
    EXPECT_EQ(probe.Query(" STAT:OPER:SIGN:EGPR:COND?"), "5");
    probe.Pass(s.stopDelay);
    EXPECT_EQ(probe.Query(kEgprsStatus), "1");
    probe.Write(":CALL:EGPR:MODE DET");
    probe.Pass(s.detachDelay);
    EXPECT_EQ(probe.Query(kEgprsStatus), "0");
    EXPECT_EQ(probe.NextError(), "0,\"No error\"");
}

TEST_F(SimTesterHandset, RepeatedAttachRequestDoesNotRestartTheAttach)
{
    sim::TesterProbe probe(scenario);
    probe.Write("CONF:CSYS EGPR");
    probe.Pass(s.campDelay);
    probe.Write("CONF:EGPR:BS:ATT ON");
    probe.Pass(s.attachTime.least / 2);
    probe.Write("CONF:EGPR:BS:ATT ON");
    probe.Pass(s.attachTime.least - s.attachTime.least / 2);
    EXPECT_EQ(probe.Query(kEgprsStatus), "1");
}

TEST_F(SimTesterHandset, TransferWithoutAttachIsASettingsConflict)
{
    sim::TesterProbe probe(scenario);
    probe.Write("CONF:CSYS EGPR");
    probe.Write(":CALL:EGPR:MODE TX");
    EXPECT_EQ(probe.NextError(), "-221,\"Settings conflict\"");
}

TEST_F(SimTesterHandset, NewCallSystemEndsCallAndCampsAgain)
{
    sim::TesterProbe probe(scenario);
    probe.Write("CONF:CSYS GSM");
    probe.Pass(s.campDelay + s.callSetUp.least);
    probe.Write("CONF:CSYS NONE;:CONF:CSYS GSM");
    EXPECT_EQ(probe.Query(kGsmStatus), "0");
    EXPECT_FALSE(probe.Model().handset.Camped());
    probe.Pass(s.campDelay + s.callSetUp.least);
    EXPECT_EQ(probe.Query(kGsmStatus), "4");
}

TEST_F(SimTesterHandset, HandoverToPcsKeepsTheTransferAndMovesThePower)
{
    sim::TesterProbe probe(scenario);
    probe.Write("CONF:CSYS EGPR");
    probe.Write("CONF:EGPR:BS:ATT ON");
    probe.Write("CONF:EGPR:MSTA:PLEV 5");
    probe.Pass(s.campDelay + s.attachTime.least);
    probe.Write(":CALL:EGPR:MODE TX");
    probe.Pass(s.transferStart.least);
    probe.Query(":MEAS:EGPR:ARR:RFTX:ALL? 10");
    const double low = std::atof(SplitFields(probe.Query(":CALC:MAV?"))[7].c_str());

    probe.Write(":CALL:EGPR:MODE STOP");
    probe.Pass(s.stopDelay);
    probe.Write(":CONF:EGPR:TYPE GSM9001900");
    probe.Write(":CONFIGURE:EGPR:BS:PDTCH:ARFC 661");
    probe.Write("CONF:EGPR:BS:ATT ON");
    EXPECT_EQ(probe.Query("STAT:OPER:SIGN:EGPRS:COND?"), "1");  // attached through the handover
    probe.Write(":CALL:EGPR:MODE TX");
    probe.Pass(s.handoverTime.least + s.transferStart.least - 1);  // on the new channel first
    EXPECT_EQ(probe.Query("STAT:OPER:SIGN:EGPR:COND?"), "1");
    probe.Pass(1);
    EXPECT_EQ(probe.Query("STAT:OPER:SIGN:EGPR:COND?"), "5");
    probe.Query(":MEAS:EGPR:ARR:RFTX:ALL? 10");
    const double high = std::atof(SplitFields(probe.Query(":CALC:MAV?"))[7].c_str());

    // Level 5 is 27 dBm of 8-PSK at 900 MHz and 20 dBm at 1900 MHz, and the
    // cable takes a little more at the higher band.
    EXPECT_NEAR(low - high, 8.0, 1.5);
    const sim::Uplink uplink = probe.Model().ActiveUplink();
    EXPECT_EQ(uplink.band, sim::Band::Pcs1900);
    EXPECT_EQ(uplink.channel, 661);
}

// Passes the bus clock a millisecond at a time until the query answers the
// reply (or the check holds); the time it took, or limit + 1 if never.
template <typename Reached>
unsigned long TimeUntil(sim::TesterProbe& probe, Reached reached, unsigned long limit)
{
    for (unsigned long elapsed = 0; elapsed <= limit; ++elapsed, probe.Pass(1))
        if (reached())
            return elapsed;
    return limit + 1;
}

struct StepTimes {
    unsigned long callSetUp, release, attach, transferStart, handover;
};

// Each state change of the handset timed on the bus clock, in a scenario.
StepTimes TimeTheSteps(const char* name, std::uint32_t seed)
{
    sim::Scenario scenario;
    scenario.seed = seed;
    EXPECT_TRUE(sim::ScenarioByName(name, scenario));
    scenario.latency = 0;
    sim::TesterProbe probe(scenario);
    const auto answers = [&probe](const char* query, const char* reply) {
        return [&probe, query, reply] { return probe.Query(query) == reply; };
    };
    StepTimes times{};
    probe.Write("CONF:CSYS GSM");
    probe.Pass(scenario.campDelay);
    times.callSetUp = TimeUntil(probe, answers(kGsmStatus, "4"), 10000);
    probe.Write(":CALL:BSR");
    times.release = TimeUntil(probe, answers(kGsmStatus, "0"), 10000);
    probe.Write("CONF:CSYS EGPR;:CONF:EGPR:BS:ATT ON");
    probe.Pass(scenario.campDelay);
    times.attach = TimeUntil(probe, answers(kEgprsStatus, "1"), 10000);
    probe.Write(":CALL:EGPR:MODE TX");
    times.transferStart = TimeUntil(probe, answers(kEgprsStatus, "5"), 10000);
    probe.Write(":CONF:EGPR:BS:PDTCH:ARFC 70");
    const auto heard = [&probe] { return probe.Query("*OPC?") == "1" && probe.Model().ActiveUplink().present; };
    times.handover = TimeUntil(probe, heard, 10000);
    return times;
}

// Call set-up, release, attach, transfer start and handover each take a
// time drawn with the seed from the scenario's span: the same times for the
// same seed, others for another, and "slow" takes each twice over.
TEST(SimTesterHandsetTiming, EachStepTakesASeededTimeWithinItsSpan)
{
    const sim::Scenario normal;
    const struct Row {
        const char* step;
        unsigned long StepTimes::*time;
        sim::Span span;
    } rows[] = {
        {"call set-up", &StepTimes::callSetUp, normal.callSetUp},
        {"release", &StepTimes::release, normal.releaseTime},
        {"attach", &StepTimes::attach, normal.attachTime},
        {"transfer start", &StepTimes::transferStart, normal.transferStart},
        {"handover", &StepTimes::handover, normal.handoverTime},
    };
    std::vector<StepTimes> bySeed;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const StepTimes times = TimeTheSteps("normal", seed);
        const StepTimes again = TimeTheSteps("normal", seed);
        const StepTimes slow = TimeTheSteps("slow", seed);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.step);
            EXPECT_GE(times.*row.time, row.span.least);
            EXPECT_LE(times.*row.time, row.span.most);
            EXPECT_EQ(again.*row.time, times.*row.time);
            EXPECT_EQ(slow.*row.time, 2 * (times.*row.time));
        }
        bySeed.push_back(times);
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        std::set<unsigned long> seen;
        for (const StepTimes& times : bySeed)
            seen.insert(times.*row.time);
        EXPECT_GE(seen.size(), 3u);
    }
}

// A measurement started during a handover waits for the handset's bursts on
// the new channel, and finds them.
TEST(SimTesterHandsetTiming, MeasurementDuringAHandoverWaitsForTheBursts)
{
    sim::Scenario scenario = Instant();
    scenario.handoverTime = {300, 300};
    sim::TesterProbe probe(scenario);
    probe.Write("CONF:CSYS GSM");
    probe.Pass(scenario.campDelay + scenario.callSetUp.most);
    probe.Write(":CONF:GSM:ASSALL 70,5");
    EXPECT_FALSE(probe.Model().ActiveUplink().present);
    const unsigned long long before = sim::bus::Now();
    EXPECT_NE(probe.Query(":MEAS:ARR:RFTX:ALL? 10"), "210,\"FETCH Timeout\"");
    EXPECT_EQ(sim::bus::Now() - before, 300u);
    EXPECT_EQ(probe.Model().ActiveUplink().channel, 70);
    EXPECT_EQ(probe.NextError(), "0,\"No error\"");
}

}  // namespace
