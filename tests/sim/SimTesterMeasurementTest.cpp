// Measurement replies of the simulated tester: the field layouts the library
// reads, values that follow the handset model (power by band and level, the
// coupling table, the cell level), and the same values for the same seed.

#include <sim/tester/Measurements.h>
#include <sim/tester/ScpiNumber.h>
#include <sim/tester/TesterProbe.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using sim::SplitFields;

double Field(const std::string& reply, std::size_t index)
{
    const std::vector<std::string> fields = SplitFields(reply);
    return index < fields.size() ? std::atof(fields[index].c_str()) : -9999.0;
}

void GsmCall(sim::TesterProbe& probe)
{
    const sim::Scenario& s = probe.Model().scenario;
    probe.Write(":CONF:CSYS NON;:CONF:CSYS GSM;:CONF:GSM:TYPE GSM9001800");
    probe.Write(":CONF:GSM:BS:BCH:ARFC 62;:CONF:GSM:BS:TCH:ARFC 62");
    probe.Pass(s.campDelay + s.callSetUp.most);
}

void EgprsTransfer(sim::TesterProbe& probe, int slots)
{
    const sim::Scenario& s = probe.Model().scenario;
    probe.Write(":CONF:CSYS NON;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001800");
    probe.Write(":CONF:EGPR:BS:MSL " + std::to_string(slots));
    probe.Write("CONF:EGPR:BS:ATT ON");
    probe.Pass(s.campDelay + s.attachTime.most);
    probe.Write(":CALL:EGPR:MODE TX");
    probe.Pass(s.transferStart.most);
}

TEST(SimTesterMeasurement, GsmTransmitterArrayHasNineteenFields)
{
    sim::TesterProbe probe;
    GsmCall(probe);
    EXPECT_EQ(SplitFields(probe.Query(":MEAS:ARR:RFTX:ALL? 10")).size(), 19u);
    const std::string averaged = probe.Query(":CALC:MAV?");
    EXPECT_EQ(SplitFields(averaged).size(), 19u);
    EXPECT_EQ(SplitFields(averaged)[6], "1.00");  // within the power-versus-time mask
    EXPECT_NEAR(Field(averaged, 3), 33.0 - 1.4, 1.5);  // level 5 at 900 MHz less the cable
    EXPECT_LT(std::abs(Field(averaged, 2)), 100.0);
}

TEST(SimTesterMeasurement, EgprsTransmitterArrayHasSeventeenFieldsPerSlot)
{
    sim::TesterProbe probe;
    EgprsTransfer(probe, 2);
    probe.Query(":MEAS:EGPR:ARR:RFTX:ALL? 10");
    const std::string averaged = probe.Query(":CALC:MAV?");
    const std::vector<std::string> fields = SplitFields(averaged);
    ASSERT_EQ(fields.size(), 34u);
    EXPECT_EQ(fields[8], "1.00");
    EXPECT_EQ(fields[16], "1.00");   // slot number of the first group
    EXPECT_EQ(fields[17 + 16], "2.00");
    EXPECT_NEAR(Field(averaged, 7), 27.0 - 1.4, 1.5);
}

TEST(SimTesterMeasurement, SpectrumListsHaveTwentyThreeFieldsPerSlot)
{
    sim::TesterProbe probe;
    GsmCall(probe);
    probe.Write(":MEAS:ARR:RFSP:ACPM:MOD 10");
    const std::string modulation = probe.Query(":CALC:MAV?");
    ASSERT_EQ(SplitFields(modulation).size(), 23u);
    EXPECT_NEAR(Field(modulation, 7), -65.0, 2.0);   // -400 kHz
    EXPECT_NEAR(Field(modulation, 15), -65.0, 2.0);  // +400 kHz
    probe.Write(":MEAS:ARR:RFSP:ACPM:TRAN 10");
    EXPECT_EQ(SplitFields(probe.Query(":CALC:MMAX?")).size(), 23u);

    sim::TesterProbe egprs;
    EgprsTransfer(egprs, 3);
    egprs.Write(":MEAS:EGPR:ARR:RFSP:ACPM:MOD 20");
    EXPECT_EQ(SplitFields(egprs.Query(":CALC:MAV?")).size(), 69u);
}

// Switching transients in dBm, the largest of ten bursts, against the GSM 900
// maxima: a handset of the normal scenario is a sound one.
TEST(SimTesterMeasurement, SwitchingTransientsOfASoundHandsetStayBelowTheGsm900Maxima)
{
    sim::TesterProbe probe;
    GsmCall(probe);
    probe.Write(":MEAS:ARR:RFSP:ACPM:TRAN 10");
    const std::string maximum = probe.Query(":CALC:MMAX?");
    const struct {
        std::size_t field;
        int offsetKHz;
        double maximumDbm;
    } kCases[] = {{7, -400, -23.0}, {15, 400, -23.0}, {16, 600, -26.0}, {19, 1200, -32.0}, {22, 1800, -36.0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.offsetKHz);
        EXPECT_LT(Field(maximum, c.field) + 1.4, c.maximumDbm);  // at the handset: the cable loss added back
    }
}

TEST(SimTesterMeasurement, MaximumIsNotBelowTheAverage)
{
    sim::TesterProbe probe;
    GsmCall(probe);
    probe.Write(":MEAS:ARR:RFSP:ACPM:TRAN 10");
    const std::vector<std::string> average = SplitFields(probe.Query(":CALC:MAV?"));
    const std::vector<std::string> maximum = SplitFields(probe.Query(":CALC:MMAX?"));
    ASSERT_EQ(average.size(), maximum.size());
    for (std::size_t i = 0; i < average.size(); ++i)
        EXPECT_GE(std::atof(maximum[i].c_str()), std::atof(average[i].c_str())) << "field " << i;
}

TEST(SimTesterMeasurement, PowerFollowsThePowerControlLevel)
{
    sim::TesterProbe probe;
    GsmCall(probe);
    probe.Write("CONF:GSM:MSTA:PLEV 5");
    probe.Write(":MEAS:ARR:RFTX:POW 10");
    const double high = Field(probe.Query(":CALC:MAV?"), 0);
    probe.Write("CONF:GSM:MSTA:PLEV 10");
    const double low = Field(probe.Query("MEAS:ARR:RFTX:POW? 10"), 0);
    EXPECT_NEAR(high - low, 10.0, 1.5);
}

TEST(SimTesterMeasurement, CouplingTableInForceGivesBackTheCableLoss)
{
    sim::TesterProbe probe;
    GsmCall(probe);
    const double bare = Field(probe.Query("MEAS:ARR:RFTX:POW? 10"), 0);
    probe.Write("CONF:COUPLOSS:DATA \"Station.cpl\",800.00,2.00,1000.00,2.00");
    probe.Write("CONF:COUP:STAT ON");
    EXPECT_NEAR(Field(probe.Query("MEAS:ARR:RFTX:POW? 10"), 0), bare, 0.2);  // no table named yet
    probe.Write("CONF:COUP:NAME \"station.CPL\"");  // names are case-insensitive
    EXPECT_NEAR(Field(probe.Query("MEAS:ARR:RFTX:POW? 10"), 0) - bare, 2.0, 0.2);
    probe.Write("CONF:COUP:STAT OFF");
    EXPECT_NEAR(Field(probe.Query("MEAS:ARR:RFTX:POW? 10"), 0), bare, 0.2);
}

TEST(SimTesterMeasurement, NonSignallingPowerIsMeasuredAtTheAnalyserChannel)
{
    sim::TesterProbe probe;
    probe.Write("CONF:CSYS NON");
    probe.Write("CONF:CSYS GEN");
    probe.Write("RFAN:FREQ 1000000000.00");
    probe.Write("MEAS:ARR:RFTX:FPOW 10");
    EXPECT_DOUBLE_EQ(Field(probe.Query("CALC:MAV?"), 0), sim::kNoBurstDbm);  // analyser off the raster
    probe.Write("RFAN:FREQ 897400024.41");
    probe.Write("CONF:MEAS:LEV:EXP 30");
    probe.Write("MEAS:ARR:RFTX:FPOW 10");
    EXPECT_NEAR(Field(probe.Query("CALC:MAV?"), 0), 33.0 - 1.4, 1.5);
}

TEST(SimTesterMeasurement, EgprsPowerArrayHasSixFieldsThenOnePerSlot)
{
    sim::TesterProbe probe;
    EgprsTransfer(probe, 4);
    probe.Write("CONF:EGPR:MSTA:PSL 5,7,9,11");
    probe.Write(":MEAS:EGPR:ARR:RFTX:POW? 10");
    const std::string reply = probe.Query(":CALC:MAV?");
    ASSERT_EQ(SplitFields(reply).size(), 10u);
    EXPECT_LT(reply.size(), 100u);  // the calibration tool reads 100 bytes of it
    EXPECT_EQ(SplitFields(reply)[0], "4.00");
    EXPECT_NEAR(Field(reply, 6) - Field(reply, 9), 27.0 - 21.0, 1.5);
}

TEST(SimTesterMeasurement, BitErrorRatioRisesTowardsSensitivity)
{
    const double levels[] = {-60.0, -100.0, -104.0, -107.0, -110.0};
    double previous = -1.0;
    for (double level : levels) {
        SCOPED_TRACE(level);
        sim::TesterProbe probe;
        GsmCall(probe);
        probe.Write(":CALL:LOOP ON");
        probe.Pass(probe.Model().scenario.loopDelay);
        probe.Write(":CONF:GSM:BS:LEVEL " + sim::FormatFixed(level, 1));
        probe.Write("CONF:GSM:BER:COUNT 10000");
        probe.Write(":MEAS:RFRX:RBER:ALL");
        const std::string reply = probe.Query(":FETCH:RFRX:RBER:ALL?");
        ASSERT_EQ(SplitFields(reply).size(), 3u);
        const double classII = Field(reply, 1);
        EXPECT_GE(classII, previous);
        previous = classII;
    }
    EXPECT_GT(previous, 2.4);  // below the sensitivity of -108 dBm
}

TEST(SimTesterMeasurement, FetchReadsOnlyItsOwnKind)
{
    sim::TesterProbe probe;
    GsmCall(probe);
    probe.Write(":CALL:LOOP ON");
    probe.Pass(probe.Model().scenario.loopDelay);
    probe.Write(":MEAS:RFRX:BER:ALL");
    EXPECT_EQ(probe.Query(":FETCH:RFRX:FBER?"), sim::kNoReply);
    EXPECT_EQ(probe.NextError(), "-230,\"Data corrupt or stale\"");
    EXPECT_EQ(SplitFields(probe.Query(":FETCH:RFRX:BER:ALL?")).size(), 3u);
}

TEST(SimTesterMeasurement, RxLevelReportFollowsTheCellLevel)
{
    sim::TesterProbe probe;
    GsmCall(probe);
    probe.Write(":CONF:GSM:BS:LEV -60.00");
    const long strong = std::atol(probe.Query(":CALL:MSIN:RXL?").c_str());
    probe.Write(":CONF:GSM:BS:LEVEL -105.0");
    const long weak = std::atol(probe.Query(":CALL:MSIN:RXL?").c_str());
    EXPECT_NEAR(static_cast<double>(strong - weak), 45.0, 3.0);
    EXPECT_NEAR(static_cast<double>(weak), 110.0 - 105.0 - 1.4, 3.0);
}

TEST(SimTesterMeasurement, PhaseAndFrequencyQueriesAnswerOneShortNumber)
{
    sim::TesterProbe probe;
    GsmCall(probe);
    const std::string phase = probe.Query(":MEAS:RFTX:PPEA?");
    EXPECT_LT(phase.size() + 1, 10u);  // the calibration tool reads it into 10 bytes
    EXPECT_GT(std::atof(phase.c_str()), 0.0);
    EXPECT_EQ(SplitFields(probe.Query(":MEAS:RFTX:FREQ?")).size(), 1u);
}

TEST(SimTesterMeasurement, MeasurementWithoutConnectionEndsInFetchTimeout)
{
    sim::TesterProbe probe;
    probe.Write("CONF:CSYS GSM");
    const unsigned long long before = sim::bus::Now();
    EXPECT_EQ(probe.Query(":MEAS:ARR:RFTX:ALL? 10"), "210,\"FETCH Timeout\"");
    EXPECT_EQ(sim::bus::Now() - before, probe.Model().scenario.latency + probe.Model().scenario.fetchWait);
    EXPECT_EQ(probe.Query(":CALC:MAV?"), sim::kNoReply);
}

std::vector<std::string> RunStation(std::uint32_t seed)
{
    sim::Scenario scenario;
    scenario.seed = seed;
    sim::TesterProbe probe(scenario);
    GsmCall(probe);
    std::vector<std::string> replies;
    replies.push_back(probe.Query(":MEAS:ARR:RFTX:ALL? 10"));
    replies.push_back(probe.Query(":CALC:MAV?"));
    replies.push_back(probe.Query(":MEAS:RFTX:PPEA?"));
    replies.push_back(probe.Query(":CALL:MSIN:RXL?"));
    return replies;
}

TEST(SimTesterMeasurement, SameSeedGivesTheSameRun)
{
    EXPECT_EQ(RunStation(7), RunStation(7));
    EXPECT_NE(RunStation(7), RunStation(8));
}

TEST(SimTesterMeasurement, NoiseIsTheSameOnEveryPlatform)
{
    // mt19937 is fixed by the standard and the distribution is our own.
    sim::Noise noise(5489u);
    EXPECT_DOUBLE_EQ(noise.Uniform(), (3499211612.0 + 0.5) / 4294967296.0);
    // A station's property draws: the figures of this seed and key on Linux and under wine.
    EXPECT_EQ(sim::FormatFixed(sim::UnitGaussian(1, 10000, 0.4), 6), "0.117195");
    EXPECT_EQ(sim::FormatFixed(sim::UnitGaussian(2, 10000, 0.4), 6), "-0.573761");
}

}  // namespace

// The handset's own offsets come from its serial and the run's noise from
// the seed: the same handset under another seed reads alike (power, frequency
// and phase within the noise), another handset under the same seed does not;
// no serial keeps the offsets of the seed.
namespace {

struct GsmReading {
    double phaseRms;
    double frequencyHz;
    double power;
};

GsmReading ReadGsm(const std::string& serial, std::uint32_t seed, double unknownLoss = 0.0)
{
    sim::Scenario scenario;
    scenario.seed = seed;
    scenario.handsetSerial = serial;
    scenario.unknownPathLoss = unknownLoss;
    sim::TesterProbe probe(scenario);
    GsmCall(probe);
    probe.Query(":MEAS:ARR:RFTX:ALL? 10");
    const std::string averaged = probe.Query(":CALC:MAV?");
    return {Field(averaged, 0), Field(averaged, 2), Field(averaged, 3)};
}

}  // namespace

TEST(SimTesterMeasurement, HandsetSerialFixesTheUnitsOffsetsAndTheSeedTheNoise)
{
    EXPECT_EQ(sim::UnitSeed(sim::Scenario()), 1u);
    sim::Scenario named;
    named.handsetSerial = "HS-000017";
    EXPECT_NE(sim::UnitSeed(named), 1u);

    const GsmReading first = ReadGsm("HS-000017", 1);
    const GsmReading retest = ReadGsm("HS-000017", 77);
    EXPECT_NEAR(retest.power, first.power, 0.1);
    EXPECT_NEAR(retest.frequencyHz, first.frequencyHz, 8.0);  // the mean of ten bursts of 6 Hz noise
    EXPECT_NEAR(retest.phaseRms, first.phaseRms, 0.15);
    EXPECT_NE(retest.frequencyHz, first.frequencyHz);  // the noise is the run's

    // Handsets differ by their serials: over a few, the power calibration
    // error of PCL 5 spreads well past the noise.
    double least = 1e9, most = -1e9;
    for (const char* serial : {"HS-000001", "HS-000002", "HS-000003", "HS-000004", "HS-000005", "HS-000006"}) {
        const double power = ReadGsm(serial, 1).power;
        least = std::min(least, power);
        most = std::max(most, power);
    }
    EXPECT_GT(most - least, 0.3);

    // No serial: the offsets of the seed, as before serials.
    const GsmReading unnamed = ReadGsm("", 1);
    sim::Scenario plain;
    sim::TesterProbe probe(plain);
    GsmCall(probe);
    probe.Query(":MEAS:ARR:RFTX:ALL? 10");
    EXPECT_DOUBLE_EQ(Field(probe.Query(":CALC:MAV?"), 3), unnamed.power);
}

// A few handsets of a batch sit at the edge of the PCL 5 tolerance (33 dBm
// +-2, here less the cable's 1.4 dB at channel 62, which no coupling table
// gives back): the run's noise decides their verdict. SIM1-000137 is one.
TEST(SimTesterMeasurement, AMarginalHandsetSitsAtTheEdgeOfItsPowerTolerance)
{
    const double atHandset = 33.0 - (0.5 + 0.8974);  // the normal scenario's cable at 897.4 MHz
    int marginal = 0;
    for (int n = 1; n <= 400; ++n) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "SIM1-%06d", n);
        marginal += std::fabs(std::fabs(ReadGsm(serial, 1).power - atHandset) - 2.0) < 0.05;
    }
    EXPECT_GE(marginal, 4);   // one in 40, give or take
    EXPECT_LE(marginal, 20);
    EXPECT_NEAR(std::fabs(ReadGsm("SIM1-000137", 1).power - atHandset), 2.0, 0.05);
    EXPECT_LT(std::fabs(ReadGsm("", 1).power - atHandset), 1.9);  // no serial: none
}

TEST(SimTesterMeasurement, UnknownPathLossLowersWhatTheTesterReadsByItsDecibels)
{
    const struct {
        double loss;
    } kCases[] = {{0.8}, {3.0}};
    const GsmReading sound = ReadGsm("HS-000017", 5);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.loss);
        const GsmReading worn = ReadGsm("HS-000017", 5, c.loss);
        EXPECT_NEAR(sound.power - worn.power, c.loss, 0.011);  // the same noise: only the loss and the rounding
        EXPECT_DOUBLE_EQ(worn.frequencyHz, sound.frequencyHz);
    }
}
