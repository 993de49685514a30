// The simulated handset's signalling, step by step in bus time: camping, the
// GSM call and its test loop, release, EGPRS attach, transfer, stop, detach
// and a handover, each step after its scenario delay.

#include <Measurements.h>
#include <TesterProbe.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const kGsmStatus = ":STAT:OPER:SIGN:COND?";
const char* const kEgprsStatus = ":STAT:OPER:SIGN:EGPR:COND?";

using sim::SplitFields;

// The steps are checked to the millisecond, so messages take no time here.
sim::Scenario Instant()
{
    sim::Scenario scenario;
    scenario.latency = 0;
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
    probe.Pass(s.campDelay + s.callDelay - 1);
    EXPECT_EQ(probe.Query(kGsmStatus), "0");
    probe.Pass(1);
    EXPECT_EQ(probe.Query(kGsmStatus), "4");
}

TEST_F(SimTesterHandset, LoopClosesAfterLoopDelayAndReportsExactlyEight)
{
    sim::TesterProbe probe(scenario);
    probe.Write("CONF:CSYS GSM");
    probe.Pass(s.campDelay + s.callDelay);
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
    probe.Pass(s.campDelay + s.callDelay);
    probe.Write(":CALL:LOOP ON");
    probe.Pass(s.loopDelay);
    probe.Write(":CALL:BSR");
    EXPECT_EQ(probe.Query(kGsmStatus), "0");
    probe.Pass(s.callDelay);
    EXPECT_EQ(probe.Query(kGsmStatus), "4");
}

TEST_F(SimTesterHandset, EgprsAttachTransferStopDetach)
{
    sim::TesterProbe probe(scenario);
    probe.Write(":CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001800");
    probe.Write(":CONF:GSM:BS:LAI:LAC 1");
    probe.Write("CONF:EGPR:BS:ATT ON");
    probe.Pass(s.campDelay + s.attachDelay - 1);
    EXPECT_EQ(probe.Query("STAT:OPER:SIGN:EGPRS:COND?"), "0");
    probe.Pass(1);
    EXPECT_EQ(probe.Query("STAT:OPER:SIGN:EGPRS:COND?"), "1");

    probe.Write(":CALL:EGPR:MODE TX");
    probe.Pass(s.transferDelay);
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
    probe.Pass(s.attachDelay / 2);
    probe.Write("CONF:EGPR:BS:ATT ON");
    probe.Pass(s.attachDelay - s.attachDelay / 2);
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
    probe.Pass(s.campDelay + s.callDelay);
    probe.Write("CONF:CSYS NONE;:CONF:CSYS GSM");
    EXPECT_EQ(probe.Query(kGsmStatus), "0");
    EXPECT_FALSE(probe.Model().handset.Camped());
    probe.Pass(s.campDelay + s.callDelay);
    EXPECT_EQ(probe.Query(kGsmStatus), "4");
}

TEST_F(SimTesterHandset, HandoverToPcsKeepsTheTransferAndMovesThePower)
{
    sim::TesterProbe probe(scenario);
    probe.Write("CONF:CSYS EGPR");
    probe.Write("CONF:EGPR:BS:ATT ON");
    probe.Write("CONF:EGPR:MSTA:PLEV 5");
    probe.Pass(s.campDelay + s.attachDelay);
    probe.Write(":CALL:EGPR:MODE TX");
    probe.Pass(s.transferDelay);
    probe.Query(":MEAS:EGPR:ARR:RFTX:ALL? 10");
    const double low = std::atof(SplitFields(probe.Query(":CALC:MAV?"))[7].c_str());

    probe.Write(":CALL:EGPR:MODE STOP");
    probe.Pass(s.stopDelay);
    probe.Write(":CONF:EGPR:TYPE GSM9001900");
    probe.Write(":CONFIGURE:EGPR:BS:PDTCH:ARFC 661");
    probe.Write("CONF:EGPR:BS:ATT ON");
    EXPECT_EQ(probe.Query("STAT:OPER:SIGN:EGPRS:COND?"), "1");
    probe.Write(":CALL:EGPR:MODE TX");
    probe.Pass(s.transferDelay);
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

}  // namespace
