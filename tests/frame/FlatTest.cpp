// The flat functions through the shared library, as a host calls them.

#include <talvane/TalvaneDLL.h>

#include <tests/support/BusTest.h>

#include <cstring>
#include <string>
#include <vector>

using talvane_test::BusTest;
using talvane_test::Read;
using talvane_test::Sent;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The tests call the exported functions and compare the bus transcript with the lines expected.
// The functions share one manager inside the library, so a test that depends on the band has to
// set it first.
class Flat : public BusTest {
protected:
    // Connected under E-GSM 900, the band every load starts with; the global
    // manager keeps its band from one test to the next.
    void ConnectAndForget()
    {
        ASSERT_TRUE(GpibConnect());
        // Setting band 0 sends two tuning lines of its own, so the transcript is cleared only
        // after it. Tests that start here see nothing but the lines of their own calls.
        ASSERT_TRUE(GpibBandSet(0));
        Forget();
    }
};

// The lines GpibTestFunction sends for whatever kind it is given, in this order; a signal type
// line follows them only for a kind it accepts.
const std::vector<std::string> kModeTestLines = {Sent("CONF:CSYS NON"), Sent("CONF:CSYS GEN"), Sent("RFG:MOD NO"),
                                                 Sent("RFG:STAT ON")};

// A bool result must be exactly 0 or 1 in its byte, whatever the manager gave.
unsigned char Byte(bool value)
{
    unsigned char byte;
    // Copying the raw byte shows what the library really stored. Converting the bool to a number
    // could hide a value other than 0 or 1.
    std::memcpy(&byte, &value, 1);
    return byte;
}

TEST_F(Flat, ConnectWriteReadDisconnect)
{
    tester->Answer("*IDN?", "SIM\n").Answer("MEAS?", "1.5\n");
    EXPECT_EQ(Byte(GpibConnect()), 1);
    EXPECT_EQ(Byte(GpibWrite("MEAS?")), 1);
    // The read asks the bus for 100 bytes out of a buffer of 101, as the transcript below shows,
    // which leaves room for the terminating NUL.
    char reply[101];
    EXPECT_EQ(Byte(GpibRead(reply, sizeof reply)), 1);
    EXPECT_STREQ(reply, "1.5\n");
    EXPECT_EQ(Byte(GpibClear()), 1);
    EXPECT_EQ(Byte(GpibDisConnect()), 1);
    const auto lines = Transcript();
    // Without this check, stepping back six lines from the end could leave the vector.
    ASSERT_GE(lines.size(), 6u);
    // Only the last six lines are compared, because connecting writes lines of its own before
    // them. The closing pair takes descriptor 1 off line first and board 0 after it.
    EXPECT_THAT(std::vector<std::string>(lines.end() - 6, lines.end()),
                ElementsAre(Sent("MEAS?"), Read(100, "1.5\n"), Sent("*CLR"), "sleep 200", "ibonl 1 0", "ibonl 0 0"));
}

TEST_F(Flat, ResetPassesOnWhetherTheQueueWasEmptied)
{
    ConnectAndForget();
    tester->Answer(":SYST:ERR?", "0,\"No error\"\n");
    EXPECT_EQ(Byte(GpibReset()), 1);
    // The answer is replaced on the same connection, so the second result depends on the new reply
    // alone: an entry other than "No error" turns it to 0.
    tester->Answer(":SYST:ERR?", "-350,\"Queue overflow\"\n");
    EXPECT_EQ(Byte(GpibReset()), 0);
}

TEST_F(Flat, FailedWriteIsZeroAndDisconnectIsAlwaysOne)
{
    ConnectAndForget();
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    EXPECT_EQ(Byte(GpibWrite("*RST")), 0);
    EXPECT_EQ(Byte(GpibDisConnect()), 1);
}

TEST_F(Flat, BandSetStoresEveryCodeSoLaterTuningUsesIt)
{
    struct BandCase {
        int band;
        unsigned char result;
        std::vector<std::string> bandLines;
        int channel;
        const char* analyser;  // what GpibRfAnalFreq(channel) then sends
    };
    // Codes 4 to 9 and -1 give 0 and send nothing, yet the next tuning must already follow them.
    // Band 4 comes right after band 2, where channel 259 lies above the last channel 251 and would
    // be refused if the old band were still in force. The lines for a band that is accepted tune a
    // fixed channel: in band 0 channel 37, 890 + 37 x 0.2 = 897.4 MHz for the analyser and 45 MHz
    // more for the generator.
    const BandCase cases[] = {
        {0, 1, {Sent("RFG:FREQ 942400024.41"), Sent("RFAN:FREQ 897400024.41")}, 1, "RFAN:FREQ 890200012.21"},
        {2, 1, {Sent("RFG:FREQ 875600036.62"), Sent("RFAN:FREQ 830600036.62")}, 128, "RFAN:FREQ 824200012.21"},
        {4, 0, {}, 259, "RFAN:FREQ 450600006.10"},
        {5, 0, {}, 306, "RFAN:FREQ 479000000.00"},
        {6, 0, {}, 955, "RFAN:FREQ 876200012.21"},
        {7, 0, {}, 438, "RFAN:FREQ 747200012.21"},
        {7, 0, {}, 100, "RFAN:FREQ 20000000.00"},   // outside GSM 750: channel x 0.2 MHz
        {9, 0, {}, 100, "RFAN:FREQ 20000000.00"},   // no such band: the same fallback
        {-1, 0, {}, 1, "RFAN:FREQ 200000.00"},
    };
    ConnectAndForget();
    for (const BandCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.band) + "/" + std::to_string(c.channel));
        Forget();
        EXPECT_EQ(Byte(GpibBandSet(c.band)), c.result);
        EXPECT_EQ(Transcript(), c.bandLines);
        // Clearing again keeps the lines of the band change out of the comparison for the tuning.
        Forget();
        EXPECT_EQ(Byte(GpibRfAnalFreq(c.channel)), 1);
        EXPECT_THAT(Transcript(), ElementsAre(Sent(c.analyser)));
    }
}

TEST_F(Flat, RfGenFreqTunesTheGeneratorWithItsOffsetAndSideFlags)
{
    struct GenCase {
        bool offset, side;
        const char* line;
    };
    // The side flag only picks the direction of the shift, so without the offset flag both of its
    // values give the same line.
    const GenCase cases[] = {
        {true, false, "RFG:FREQ 869267012.21"},  // 824.2 + 45 + 0.067 MHz
        {true, true, "RFG:FREQ 869133012.21"},   // 824.2 + 45 - 0.067 MHz
        {false, true, "RFG:FREQ 869200012.21"},
        {false, false, "RFG:FREQ 869200012.21"},
    };
    ConnectAndForget();
    // This replaces the band 0 set while connecting; channel 128 exists in band 2 but is refused
    // in band 0.
    ASSERT_TRUE(GpibBandSet(2));
    for (const GenCase& c : cases) {
        SCOPED_TRACE(c.line);
        Forget();
        EXPECT_EQ(Byte(GpibRfGenFreq(128, c.offset, c.side)), 1);
        EXPECT_THAT(Transcript(), ElementsAre(Sent(c.line)));
    }
}

// Channel 200 falls in the gap of band 0 between 124 and 975. Both tuning functions report the
// refusal, while GpibTchSetting gives 1 even though it sent nothing.
TEST_F(Flat, RefusedChannelSendsNothingAndIsZero)
{
    ConnectAndForget();
    EXPECT_EQ(Byte(GpibRfGenFreq(200, true, false)), 0);
    EXPECT_EQ(Byte(GpibRfAnalFreq(200)), 0);
    EXPECT_EQ(Byte(GpibTchSetting(200)), 1);
    EXPECT_THAT(Transcript(), IsEmpty());
}

TEST_F(Flat, DoNothingFunctionsSendNothingAndGiveTheirFixedResults)
{
    ConnectAndForget();
    EXPECT_EQ(Byte(GpibTestMode(3)), 1);
    EXPECT_EQ(Byte(GpibSetAddress(7)), 1);
    EXPECT_EQ(Byte(GpibRxSetting()), 0);
    EXPECT_EQ(Byte(GpibTxPwrSetting()), 1);
    EXPECT_THAT(Transcript(), IsEmpty());
    // Connecting again is what reveals the address: the third field of the ibdev line is still 4
    // after GpibSetAddress(7).
    EXPECT_EQ(Byte(GpibConnect()), 1);  // the address stays 4
    EXPECT_EQ(Transcript().front(), "ibdev 0 4 0 12 1 0");
}

TEST_F(Flat, TestFunctionSendsTheModeLinesAndTheSignalType)
{
    ConnectAndForget();
    EXPECT_EQ(Byte(GpibTestFunction(1)), 1);
    std::vector<std::string> expected = kModeTestLines;
    expected.push_back(Sent("RFG:STYP BURS"));
    EXPECT_EQ(Transcript(), expected);
    // A kind that is not accepted is reported only after the mode lines have gone out, so a result
    // of 0 does not mean that the tester is unchanged.
    for (int kind : {2, -1}) {
        SCOPED_TRACE(kind);
        Forget();
        EXPECT_EQ(Byte(GpibTestFunction(kind)), 0);
        EXPECT_EQ(Transcript(), kModeTestLines);
    }
}

TEST_F(Flat, CellPowerAndTchSettingKeepTheirFixedResults)
{
    ConnectAndForget();
    EXPECT_EQ(Byte(GpibCellPower(-60)), 0);
    EXPECT_EQ(Byte(GpibTchSetting(37)), 1);
    // GpibTchSetting(37) tunes the analyser twice to the same frequency, and both lines are part
    // of what is expected.
    EXPECT_THAT(Transcript(), ElementsAre(Sent("RFG:LEV -60.00"), Sent("RFAN:FREQ 897400024.41"),
                                          Sent("RFAN:FREQ 897400024.41")));
}

TEST_F(Flat, RfOffsetSendsTheCouplingLossTable)
{
    ConnectAndForget();
    EXPECT_EQ(Byte(GpibRfOffset(900.0f, -1.5f, 960.0f, 2.25f)), 1);
    // The loss of -1.5 goes out as 1.50, without its sign. The text must match to the blank,
    // including the double blank after the file name and the one that ends the NAME line.
    EXPECT_THAT(Transcript(), ElementsAre(Sent("CONF:COUPLOSS:DATA \"Deruzu.cpl\",  900.00, 1.50,960.00, 2.25"),
                                          Sent("CONF:COUP:NAME \"Deruzu.cpl\" "), Sent("CONF:COUP:STAT ON")));
}

TEST_F(Flat, MeasurementsFillTheResultButReportFailure)
{
    ConnectAndForget();
    tester->Answer("CALC:MAV?", "21.5\n").Answer(":MEAS:RFTX:FREQ?", "-12.25\n");
    float power = 0.0f;
    EXPECT_EQ(GpibTxPwrMeasure(45, &power), 0);
    // Exact comparison is sound here, since 21.5 and -12.25 have exact binary values.
    EXPECT_EQ(power, 21.5f);
    float error = 0.0f;
    EXPECT_EQ(Byte(GpibTxPhaseMeasure(&error)), 0);
    EXPECT_EQ(error, -12.25f);
    EXPECT_THAT(Transcript(), ElementsAre(Sent("CONF:MEAS:LEV:EXP 30"), Sent("MEAS:ARR:RFTX:FPOW 10"),
                                          Sent("CALC:MAV?"), "sleep 10", Read(100, "21.5\n"),
                                          Sent(":MEAS:RFTX:FREQ?"), Read(100, "-12.25\n")));
}

}  // namespace
