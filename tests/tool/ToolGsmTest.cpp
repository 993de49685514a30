// GSM calibration with CTalvaneTool: the lines each member sends, the replies
// it reads, its sleeps, its result and the fail code it leaves, on transcripts
// in virtual time. Frequencies are checked against lines worked out by hand
// (uplink narrowed to single precision, the caller's shift added in double
// precision, Hz printed with two decimals).

#include <talvane/TalvaneDLL.h>

#include "ToolTest.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using talvane_test::BusTest;
using talvane_test::Read;
using talvane_test::Sent;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using Lines = std::vector<std::string>;

using ToolGsm = talvane_test::ToolTest;

// Wraps bare commands in the transcript form that Sent gives, so a case table can hold plain
// command text. An empty list gives an empty result, which is what a refused mode's empty
// transcript is compared with.
Lines SentAll(const std::vector<const char*>& lines)
{
    Lines sent;
    for (const char* line : lines)
        sent.push_back(Sent(line));
    return sent;
}

// --- test mode ----------------------------------------------------------------

TEST_F(ToolGsm, ModeTestSendsTheLinesOfEachMode)
{
    struct ModeCase {
        unsigned int mode;
        std::vector<const char*> lines;
        int testModeAfter;  // from 1
        bool result;
        unsigned int code;
    };
    // Modes 0 to 3 are accepted; 4 and 7 are refused with 241, 8 and the largest unsigned value
    // with 243. Mode 1 succeeds without a bus call. The expected test mode holds for a start value
    // of 1, so the 1 after mode 0 means that the field was left alone.
    const ModeCase cases[] = {
        {0, {":CONF:CSYS NONE", "CONF:CSYS GSM"}, 1, true, 0},
        {1, {}, 1, true, 0},
        {2, {":CONF:CSYS NONE", ":CONF:CSYS GEN;:RFG:STAT ON", ":RFG:MOD GMSK", ":RFG:STYP BURS"}, 3, true, 0},
        {3, {":CONF:CSYS NONE", ":CONF:CSYS GEN;:RFG:STAT ON", ":RFG:MOD GMSK", ":RFG:STYP CWAV"}, 3, true, 0},
        {4, {}, 1, false, 241},
        {7, {}, 1, false, 241},
        {8, {}, 1, false, 243},
        {0xFFFFFFFFu, {}, 1, false, 243},
    };
    OpenAndForget();
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        tool.m_nTestMode = 1;
        tool.m_uiGpibFailCode = 0;
        // Starts the flag at the opposite of the value expected below, so each row proves that the
        // call wrote it. That includes the refused modes: mode 4 starts at false and must end at
        // true although nothing is sent.
        tool.m_bModeTest = c.mode == 0;
        EXPECT_EQ(tool.GSM_SetModeTest(c.mode), c.result);
        EXPECT_EQ(Transcript(), SentAll(c.lines));
        EXPECT_EQ(tool.m_nTestMode, c.testModeAfter);
        EXPECT_EQ(tool.m_bModeTest, c.mode != 0);
        EXPECT_EQ(tool.m_uiGpibFailCode, c.code);
        // Empties the transcript so that the next row is compared with its own lines only.
        Forget();
    }
}

// A failed line does not end the sequence. All four lines of mode 2 are attempted, the test mode
// still becomes 3, and the failure shows only in the result and in code 2.
TEST_F(ToolGsm, ModeTestGoesOnAfterAFailedLineAndReportsFalse)
{
    OpenAndForget();
    sim::bus::FailCall(3, sim::bus::EABO);  // the write of ":RFG:MOD GMSK"
    EXPECT_FALSE(tool.GSM_SetModeTest(2));
    EXPECT_EQ(tool.m_uiGpibFailCode, 2u);
    EXPECT_EQ(tool.m_nTestMode, 3);
    // The failed write took the descriptor off line, so the last line fails too.
    EXPECT_THAT(Transcript(), ElementsAre(Sent(":CONF:CSYS NONE"), Sent(":CONF:CSYS GEN;:RFG:STAT ON"),
                                          Sent(":RFG:MOD GMSK") + " ERR EABO (injected)", "ibonl 1 0",
                                          Sent(":RFG:STYP BURS") + " ERR EDVR", "ibonl 1 0 ERR EDVR"));
}

// Mode 0 sends two lines, so failing the second checks that the result also covers the final write
// and not just the earlier ones.
TEST_F(ToolGsm, ModeTestReportsFalseWhenOnlyItsLastLineFails)
{
    OpenAndForget();
    sim::bus::FailCall(2, sim::bus::EABO);  // "CONF:CSYS GSM"
    EXPECT_FALSE(tool.GSM_SetModeTest(0));
    EXPECT_EQ(tool.m_uiGpibFailCode, 2u);
}

// --- band ---------------------------------------------------------------------

TEST_F(ToolGsm, BandSetSelectsTheTesterTypeBandAndTestMode)
{
    struct BandCase {
        unsigned int band;
        const char* line;  // nullptr: nothing sent
        unsigned int rfBand;
        int testMode;
        bool result;
        unsigned int code;
    };
    // Bands 0 to 2 share one tester type and test mode 1; band 3 takes the other type and test
    // mode 2. The 9 and 3 in the refused rows are the values stored before the call, so a refused
    // band must leave both fields untouched.
    const BandCase cases[] = {
        {0, ":CONF:GSM:TYPE GSM9001800", 0, 1, true, 0},   {1, ":CONF:GSM:TYPE GSM9001800", 1, 1, true, 0},
        {2, ":CONF:GSM:TYPE GSM9001800", 2, 1, true, 0},   {3, ":CONF:GSM:TYPE GSM9001900", 3, 2, true, 0},
        {4, nullptr, 9, 3, false, 241},                    {7, nullptr, 9, 3, false, 241},
        {8, nullptr, 9, 3, false, 5},                      {0xFFFFFFFFu, nullptr, 9, 3, false, 5},
    };
    OpenAndForget();
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.band);
        tool.m_uiRfBand = 9;
        tool.m_nTestMode = 3;
        // A nonzero start value tells "left alone" from "set to 0". Accepted bands keep the 5,
        // bands 4 and 7 replace it with 241, and from 8 on the refusal leaves the 5 in place.
        tool.m_uiGpibFailCode = 5;
        const bool result = tool.GSM_BandSet(c.band);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Transcript(), c.line ? Lines{Sent(c.line)} : Lines{});
        EXPECT_EQ(tool.m_uiRfBand, c.rfBand);
        EXPECT_EQ(tool.m_nTestMode, c.testMode);
        // The code column counts only for refused rows; for an accepted band the expected value is
        // the 5 stored above, not the 0 in the table.
        EXPECT_EQ(tool.m_uiGpibFailCode, c.result ? 5u : c.code);
        Forget();
    }
}

// Unlike GSM_SetModeTest, the band call passes on neither the result nor the fail code of its
// write, and it stores the band even when nothing reached the tester.
TEST_F(ToolGsm, BandSetReportsTrueWhateverItsWriteGave)
{
    EXPECT_TRUE(tool.GSM_BandSet(3));  // not open: the write fails
    EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
    EXPECT_EQ(tool.m_uiRfBand, 3u);
}

// --- levels and channels ------------------------------------------------------

TEST_F(ToolGsm, CellPowerGoesToTheGeneratorUntilABandIsSet)
{
    // The level line follows m_nTestMode, not the mode last asked for. Mode 3 sets the field to 3,
    // mode 0 does not change it, and only GSM_BandSet(0) brings it to 1, after which the base
    // station level line is used.
    OpenAndForget();
    ASSERT_TRUE(tool.GSM_SetModeTest(3));
    Forget();
    EXPECT_TRUE(tool.GSM_SetCellPower(-60));
    EXPECT_THAT(Transcript(), ElementsAre(Sent(":RFG:LEV -60.00")));
    ASSERT_TRUE(tool.GSM_SetModeTest(0));  // signalling, but levels still go to the generator
    Forget();
    EXPECT_TRUE(tool.GSM_SetCellPower(-60));
    EXPECT_THAT(Transcript(), ElementsAre(Sent(":RFG:LEV -60.00")));
    ASSERT_TRUE(tool.GSM_BandSet(0));
    Forget();
    EXPECT_TRUE(tool.GSM_SetCellPower(-60));
    EXPECT_TRUE(tool.GSM_SetCellPower(-105));
    EXPECT_THAT(Transcript(), ElementsAre(Sent(":CONF:GSM:BS:LEVEL -60.00"), Sent(":CONF:GSM:BS:LEVEL -105.00")));
}

// A failed level write is reported by the result alone and the fail code stays 0, whereas
// GSM_SetRfCh records code 2 for the same failure.
TEST_F(ToolGsm, CellPowerInGeneratorModeAndItsFailedWrite)
{
    OpenAndForget();
    tool.m_nTestMode = 3;
    EXPECT_TRUE(tool.GSM_SetCellPower(-60));
    EXPECT_THAT(Transcript(), ElementsAre(Sent(":RFG:LEV -60.00")));
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    EXPECT_FALSE(tool.GSM_SetCellPower(-60));
    EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
}

TEST_F(ToolGsm, RfChSetsTheTrafficChannelOutsideGeneratorMode)
{
    OpenAndForget();
    EXPECT_TRUE(tool.GSM_SetRfCh(62));
    EXPECT_THAT(Transcript(), ElementsAre(Sent(":CONF:GSM:BS:TCH:ARFC 62")));
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    // Code 2 is the one for a failed write, so channel -1 got as far as the bus here; in generator
    // mode a channel outside the band is refused before any line is sent.
    EXPECT_FALSE(tool.GSM_SetRfCh(-1));
    EXPECT_EQ(tool.m_uiGpibFailCode, 2u);
}

// Channel 37 has its uplink at 897.4 MHz. Single precision has steps of 1/16384 MHz there, so the
// stored value is 897.4000244140625; adding 45 MHz gives 942.4000244140625, printed as
// 942400024.41 Hz.
TEST_F(ToolGsm, RfChTunesTheGeneratorToTheDownlinkInGeneratorMode)
{
    OpenAndForget();
    tool.m_nTestMode = 3;
    EXPECT_TRUE(tool.GSM_SetRfCh(37));
    EXPECT_FALSE(tool.GSM_SetRfCh(200));  // not an E-GSM 900 channel
    EXPECT_THAT(Transcript(), ElementsAre(Sent(":RFG:MOD NO"), Sent(":RFG:FREQ 942400024.41")));
}

// --- tuning -----------------------------------------------------------------

TEST_F(ToolGsm, RfFreqTunesByTheToolsBandWithTheCallersShift)
{
    struct TuneCase {
        unsigned int band;
        int channel;
        bool generator, offset, side;
        float shiftMhz;
        const char* line;  // nullptr: refused, nothing sent
    };
    // Rows sit on the channel limits of each band: 0, 124, 975 and 1023 pass in band 0 while 200,
    // in the gap, does not. With the offset flag set, a false side adds the shift and a true side
    // subtracts it: channel 124 gives 959.79998779 - 0.067 = 959.73298779 MHz. For channel 37,
    // 0.067f widens to about 0.0670000017, which lifts the last digits from .41 to .42.
    const TuneCase cases[] = {
        {0, 0, true, true, false, 0.067f, ":RFG:FREQ 935067000.00"},
        {0, 37, true, true, false, 0.067f, ":RFG:FREQ 942467024.42"},  // the float shift widened
        {0, 124, true, true, true, 0.067f, ":RFG:FREQ 959732987.79"},
        {0, 975, true, false, true, 5.0f, ":RFG:FREQ 925200012.21"},   // offset flag false: no shift
        {0, 1, false, false, false, 0.0f, ":RFAN:FREQ 890200012.21"},
        {0, 1, false, true, true, 5.0f, ":RFAN:FREQ 890200012.21"},    // analyser ignores the shift
        {0, 1023, false, false, false, 0.0f, ":RFAN:FREQ 889799987.79"},
        {0, 200, true, false, false, 0.0f, nullptr},
        {0, 200, false, false, false, 0.0f, nullptr},
        {0, -1, true, false, false, 0.0f, nullptr},
        {1, 512, true, true, true, 0.5f, ":RFG:FREQ 1804699951.17"},
        {1, 885, false, false, false, 0.0f, ":RFAN:FREQ 1784799926.76"},
        {1, 886, false, false, false, 0.0f, nullptr},
        {2, 128, true, false, false, 0.0f, ":RFG:FREQ 869200012.21"},
        {2, 251, false, false, false, 0.0f, ":RFAN:FREQ 848799987.79"},
        {2, 37, false, false, false, 0.0f, nullptr},
        {3, 698, false, false, false, 0.0f, ":RFAN:FREQ 1887399902.34"},
        {3, 810, true, false, false, 0.0f, ":RFG:FREQ 1989799926.76"},
        {3, 811, true, false, false, 0.0f, nullptr},
        // Codes a host may store itself: GSM 750, and the fallback row
        {7, 438, true, false, false, 0.0f, ":RFG:FREQ 777200012.21"},
        {9, 100, true, false, false, 0.0f, ":RFG:FREQ 20000000.00"},
        {9, 100, false, false, false, 0.0f, ":RFAN:FREQ 20000000.00"},
    };
    OpenAndForget();
    for (const TuneCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.band) + " " + std::to_string(c.channel));
        // Stored directly because GSM_BandSet refuses codes such as 7 and 9, which the tuning call
        // still looks up.
        tool.m_uiRfBand = c.band;
        // The call must return true exactly for the rows that have a line, so a null line stands
        // for both "refused" and "nothing sent".
        EXPECT_EQ(tool.GSM_RfFreq(c.channel, c.generator, c.offset, c.side, c.shiftMhz), c.line != nullptr);
        Lines expected;
        // Only the generator gets its modulation switched off, and that line must come before the
        // frequency; the analyser is tuned with a single line.
        if (c.line && c.generator)
            expected.push_back(Sent(":RFG:MOD NO"));
        if (c.line)
            expected.push_back(Sent(c.line));
        EXPECT_EQ(Transcript(), expected);
        Forget();
    }
}

// The analyser takes the uplink as it is, without a duplex distance. 1710.2 MHz in single
// precision, in steps of 1/8192 MHz, is 1710.199951171875, hence the printed 1710199951.17.
// Channel 37 is not in band 1, so it sends nothing.
TEST_F(ToolGsm, RfAnalFreqTunesTheAnalyserToTheUplink)
{
    OpenAndForget();
    ASSERT_TRUE(tool.GSM_BandSet(1));
    Forget();
    EXPECT_TRUE(tool.GSM_RfAnalFreq(512));
    EXPECT_FALSE(tool.GSM_RfAnalFreq(37));
    EXPECT_THAT(Transcript(), ElementsAre(Sent(":RFAN:FREQ 1710199951.17")));
}

// True here means that the channel was found in the band, not that the tester was tuned: with no
// open link both writes fail, and the fail code still stays 0.
TEST_F(ToolGsm, RfFreqReportsTrueWhateverItsWritesGave)
{
    EXPECT_TRUE(tool.GSM_RfFreq(37, true, false, false, 0.0f));  // not open
    EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
}

// --- transmit power -----------------------------------------------------------

// A tester that answers the average query with the first reading and only the
// second power-array query with the second reading.
void AttachPowerTester(const std::string& first, const std::string& second)
{
    // The lambda captures by value and is mutable, so the count goes up in the device's own copy
    // while this local stays 0. The two readings are copied as well, so the device does not depend
    // on the caller's strings.
    int arrayQueries = 0;
    sim::bus::Attach(4, std::make_shared<sim::bus::ResponderDevice>(
                          [=](const std::string& message, std::string& reply) mutable {
                              if (message == ":CALC:MAV?")
                                  reply = first;
                              else if (message == "MEAS:ARR:RFTX:POW? 10" && ++arrayQueries == 2)
                                  reply = second;
                              // The first array query sets no reply, so the read that follows the
                              // two opening queries gets the average.
                              return !reply.empty();
                          }));
}

// The full exchange of a measurement without a retry: one wait, then both queries, then a single
// read that takes the answer to the second. The retry test appends its extra lines to this.
Lines PowerExchange(const std::string& reply)
{
    return {"sleep 150", Sent("MEAS:ARR:RFTX:POW? 10"), Sent(":CALC:MAV?"), Read(100, reply)};
}

// The 33.0f passed in appears in no line sent, and only the first number of a comma-separated
// reply is stored.
TEST_F(ToolGsm, TxPwrMeasureAsksForTheAverageAndReadsIt)
{
    OpenAndForget();
    tester->Answer(":CALC:MAV?", "-12.5,1,2\n");
    float power = 0.0f;
    EXPECT_TRUE(tool.GSM_TxPwrMeasure(33.0f, &power));
    EXPECT_EQ(power, -12.5f);
    EXPECT_EQ(Transcript(), PowerExchange("-12.5,1,2\n"));
}

// The limit is strict: -150.0 is a valid reading, while -150.01 in the next test triggers the
// retry.
TEST_F(ToolGsm, TxPwrMeasureTakesMinus150WithoutARetry)
{
    OpenAndForget();
    tester->Answer(":CALC:MAV?", "-150.0\n");
    float power = 0.0f;
    EXPECT_TRUE(tool.GSM_TxPwrMeasure(0.0f, &power));
    EXPECT_EQ(power, -150.0f);
    EXPECT_EQ(Transcript(), PowerExchange("-150.0\n"));
}

TEST_F(ToolGsm, TxPwrMeasureReadsOnceMoreBelowMinus150)
{
    OpenAndForget();
    AttachPowerTester("-150.01\n", "-31.25\n");
    float power = 0.0f;
    EXPECT_TRUE(tool.GSM_TxPwrMeasure(0.0f, &power));
    EXPECT_EQ(power, -31.25f);
    Lines expected = PowerExchange("-150.01\n");
    // The retry repeats the array query alone and reads its answer directly, with no second wait
    // and no second average query.
    expected.push_back(Sent("MEAS:ARR:RFTX:POW? 10"));
    expected.push_back(Read(100, "-31.25\n"));
    EXPECT_EQ(Transcript(), expected);
    EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
}

// There is one retry at most. When the second reading is also below -150 the caller's value is
// left alone, so power keeps its 1.0.
TEST_F(ToolGsm, TxPwrMeasureGivesUpWithCode15AfterTheRetry)
{
    OpenAndForget();
    AttachPowerTester("-200.0\n", "-150.5\n");
    float power = 1.0f;
    EXPECT_FALSE(tool.GSM_TxPwrMeasure(0.0f, &power));
    EXPECT_EQ(power, 1.0f);
    EXPECT_EQ(tool.m_uiGpibFailCode, 15u);
    const Lines lines = Transcript();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), Sent("MEAS:ARR:RFTX:POW? 10")), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), Sent(":CALC:MAV?")), 1);
}

TEST_F(ToolGsm, TxPwrMeasureFailedReadRecordsCode3AndLeavesTheValue)
{
    struct ReadCase {
        const char* firstReading;  // nullptr: no reply
        const char* retryReading;
    };
    // The second row gets past the first read with -151.0, then fails in the retry, because this
    // tester has an answer for the average query only. The result is code 3 for the failed read,
    // not 15 for a low reading.
    const ReadCase cases[] = {{nullptr, nullptr}, {"-151.0\n", nullptr}};
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.firstReading ? c.firstReading : "no reply");
        OpenAndForget();
        if (c.firstReading)
            tester->Answer(":CALC:MAV?", c.firstReading);
        float power = 1.0f;
        tool.m_uiGpibFailCode = 0;
        EXPECT_FALSE(tool.GSM_TxPwrMeasure(0.0f, &power));
        EXPECT_EQ(power, 1.0f);
        EXPECT_EQ(tool.m_uiGpibFailCode, 3u);
    }
}

TEST_F(ToolGsm, TxPwrMeasureFailedWriteRecordsCode2)
{
    for (int k : {1, 2}) {
        SCOPED_TRACE(k);
        // A failed write takes the descriptor off line, so each round opens again, and k counts
        // bus calls from there. The wait before the first query is not counted.
        OpenAndForget();
        sim::bus::FailCall(k, sim::bus::EABO);
        float power = 1.0f;
        tool.m_uiGpibFailCode = 0;
        EXPECT_FALSE(tool.GSM_TxPwrMeasure(0.0f, &power));
        EXPECT_EQ(power, 1.0f);
        EXPECT_EQ(tool.m_uiGpibFailCode, 2u);
        // Both lines go out through the command buffer, which keeps the one that failed.
        EXPECT_STREQ(tool.m_pszCmdBuf, k == 1 ? "MEAS:ARR:RFTX:POW? 10" : ":CALC:MAV?");
    }
}

// --- phase error ----------------------------------------------------------

TEST_F(ToolGsm, MeasurePhaseStoresTheValueAndReportsFalse)
{
    OpenAndForget();
    tester->Answer(":MEAS:RFTX:PPEA?", "2.75\n");
    float phase = 0.0f;
    EXPECT_FALSE(tool.GSM_MeasurePhase(&phase));
    EXPECT_EQ(phase, 2.75f);
    EXPECT_THAT(Transcript(), ElementsAre(Sent(":MEAS:RFTX:PPEA?"), Read(100, "2.75\n")));
    EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
}

// Ten bytes hold nine characters and the terminator, so the digits after "1.2345678" are lost
// before the text is converted.
TEST_F(ToolGsm, MeasurePhaseReplyIsCutToItsTenByteBuffer)
{
    OpenAndForget();
    tester->Answer(":MEAS:RFTX:PPEA?", "1.23456789012345\n");
    float phase = 0.0f;
    EXPECT_FALSE(tool.GSM_MeasurePhase(&phase));
    EXPECT_EQ(phase, 1.2345678f);  // nine characters: "1.2345678"
}

// Differs from GSM_TxPwrMeasure on a failed read: the caller's 9.0 is overwritten with 0, and the
// fail code stays 0 instead of becoming 3.
TEST_F(ToolGsm, MeasurePhaseStoresZeroWhenTheReadFails)
{
    OpenAndForget();
    float phase = 9.0f;
    EXPECT_FALSE(tool.GSM_MeasurePhase(&phase));
    EXPECT_EQ(phase, 0.0f);
    EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
}

// --- members that write nothing, and *CLR ---------------------------------

TEST_F(ToolGsm, ExpectedPowerTxPwrSettingAndPresetWriteNothing)
{
    OpenAndForget();
    EXPECT_TRUE(tool.GSM_SetExpPow(-10.0));
    EXPECT_TRUE(tool.GSM_TxPwrSetting());
    EXPECT_TRUE(tool.SYS_Preset());
    EXPECT_THAT(Transcript(), IsEmpty());
}

TEST_F(ToolGsm, ClearWritesClrAndRecordsAFailedWrite)
{
    OpenAndForget();
    EXPECT_TRUE(tool.SYS_Clear());
    EXPECT_THAT(Transcript(), ElementsAre(Sent("*CLR")));
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    EXPECT_FALSE(tool.SYS_Clear());
    EXPECT_EQ(tool.m_uiGpibFailCode, 2u);
}

// --- coupling loss -----------------------------------------------------------

TEST_F(ToolGsm, RfOffsetSetSwitchesCouplingOnThenSendsTheTable)
{
    // Coupling is switched on before the table goes out. The arrays are interleaved as
    // first[0],second[0],first[1],second[1], each with two decimals; every pair after the first
    // ends in a blank, which is why this line has a trailing one.
    OpenAndForget();
    const float first[] = {900.0f, 960.0f};
    const float second[] = {1.5f, 2.0f};
    EXPECT_TRUE(tool.SYS_RfOffsetSet(true, first, second, 2));
    EXPECT_THAT(Transcript(), ElementsAre(Sent("CONF:COUP:STAT ON"),
                                          Sent("CONF:COUPLOSS:DATA \"deruzu.cpl\",900.00,1.50,960.00,2.00 ")));
}

// The first pair is sent even for a count of 0 or -5, so when switching on, both arrays must hold
// at least one element whatever the count says.
TEST_F(ToolGsm, RfOffsetSetWithOnePairOrFewerSendsOnlyTheFirstPair)
{
    OpenAndForget();
    const float first[] = {-1.0f};
    const float second[] = {0.0f};
    for (int count : {1, 0, -5}) {
        SCOPED_TRACE(count);
        EXPECT_TRUE(tool.SYS_RfOffsetSet(true, first, second, count));
        EXPECT_THAT(Transcript(), ElementsAre(Sent("CONF:COUP:STAT ON"),
                                              Sent("CONF:COUPLOSS:DATA \"deruzu.cpl\",-1.00,0.00")));
        Forget();
    }
}

// Ten pairs must leave in one write, neither cut nor split. Each pair after the first brings its
// own leading comma and trailing blank, which gives the " ," between later pairs.
TEST_F(ToolGsm, RfOffsetSetSendsALongTableWhole)
{
    OpenAndForget();
    const float first[] = {824.0f, 849.0f, 869.0f, 894.0f, 880.0f, 915.0f, 925.0f, 960.0f, 1710.0f, 1785.0f};
    const float second[] = {0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.25f, 2.5f, -2.75f};
    EXPECT_TRUE(tool.SYS_RfOffsetSet(true, first, second, 10));
    EXPECT_THAT(Transcript(),
                ElementsAre(Sent("CONF:COUP:STAT ON"),
                            Sent("CONF:COUPLOSS:DATA \"deruzu.cpl\",824.00,0.50,849.00,0.75 ,869.00,1.00 "
                                 ",894.00,1.25 ,880.00,1.50 ,915.00,1.75 ,925.00,2.00 ,960.00,2.25 "
                                 ",1710.00,2.50 ,1785.00,-2.75 ")));
}

TEST_F(ToolGsm, RfOffsetSetOffOnlySwitchesCouplingOff)
{
    OpenAndForget();
    // Null arrays with a count of 3 show that neither array is read when coupling is switched off.
    EXPECT_TRUE(tool.SYS_RfOffsetSet(false, nullptr, nullptr, 3));
    EXPECT_THAT(Transcript(), ElementsAre(Sent("CONF:COUP:STAT OFF")));
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    EXPECT_FALSE(tool.SYS_RfOffsetSet(false, nullptr, nullptr, 3));
    EXPECT_EQ(tool.m_uiGpibFailCode, 2u);
}

TEST_F(ToolGsm, RfOffsetSetRecordsAFailedTableLineButNotAFailedStatLine)
{
    const float first[] = {900.0f};
    const float second[] = {1.5f};
    OpenAndForget();
    sim::bus::FailCall(2, sim::bus::EABO);  // the table line
    EXPECT_FALSE(tool.SYS_RfOffsetSet(true, first, second, 1));
    EXPECT_EQ(tool.m_uiGpibFailCode, 2u);
    // Opens again because the failed table line took the link down; the code is then cleared so
    // that the 2 expected below must come from the second call.
    OpenAndForget();
    tool.m_uiGpibFailCode = 0;
    sim::bus::FailCall(1, sim::bus::EABO);  // "CONF:COUP:STAT ON": the link drops, the table line fails
    EXPECT_FALSE(tool.SYS_RfOffsetSet(true, first, second, 1));
    EXPECT_EQ(tool.m_uiGpibFailCode, 2u);
    // Two failed writes, each followed by the attempt to take the descriptor off line.
    EXPECT_EQ(Transcript().size(), 4u);
}

// --- call system and options -------------------------------------------------

TEST_F(ToolGsm, ChangeAppFormRefusesOtherSystemsWithoutABusCall)
{
    OpenAndForget();
    EXPECT_FALSE(tool.SYS_ChangeAppForm(true));
    EXPECT_EQ(tool.m_uiGpibFailCode, 241u);
    EXPECT_THAT(Transcript(), IsEmpty());
}

TEST_F(ToolGsm, ChangeAppFormByTheReply)
{
    struct AppCase {
        const char* reply;
        bool changes;
    };
    // The reply is searched for "GSM" anywhere and with case respected: "EGPRS;GSM" needs no
    // change, "gsm" does. The change then goes out as one combined line, not as the two lines of
    // GSM_SetModeTest(0).
    const AppCase cases[] = {
        {"GSM\n", false},
        {"EGPRS;GSM\n", false},
        {"EGPRS\n", true},
        {"gsm\n", true},
        {"NONE\n", true},
    };
    OpenAndForget();
    for (const AppCase& c : cases) {
        SCOPED_TRACE(c.reply);
        tester->Answer(":CONF:CSYS?", c.reply);
        EXPECT_TRUE(tool.SYS_ChangeAppForm(false));
        Lines expected = {Sent(":CONF:CSYS?"), Read(100, c.reply)};
        if (c.changes)
            expected.push_back(Sent(":CONF:CSYS NONE;:CONF:CSYS GSM"));
        EXPECT_EQ(Transcript(), expected);
        Forget();
    }
    EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
}

TEST_F(ToolGsm, ChangeAppFormFailures)
{
    OpenAndForget();
    EXPECT_FALSE(tool.SYS_ChangeAppForm(false));  // no reply
    EXPECT_EQ(tool.m_uiGpibFailCode, 3u);
    OpenAndForget();
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    EXPECT_FALSE(tool.SYS_ChangeAppForm(false));
    EXPECT_EQ(tool.m_uiGpibFailCode, 2u);
    EXPECT_EQ(Transcript().size(), 2u);  // the failed query line and the link taken off line
    OpenAndForget();
    tool.m_uiGpibFailCode = 0;
    tester->Answer(":CONF:CSYS?", "NONE\n");
    // Reads count as bus calls too: the query is call 1, its read call 2, and the change line call
    // 3.
    sim::bus::FailCall(3, sim::bus::EABO);  // the change line
    EXPECT_FALSE(tool.SYS_ChangeAppForm(false));
    EXPECT_EQ(tool.m_uiGpibFailCode, 2u);
}

TEST_F(ToolGsm, ChangeAppFormReadsAtMost99CharactersIntoTheCommandBuffer)
{
    struct CutCase {
        std::string reply;
        bool changes;
    };
    // The read takes up to 100 bytes, but the last place goes to the terminator. After 96 fillers
    // "GSM" fills offsets 96 to 98 and survives; after 97 its "M" falls on offset 99 and is lost,
    // so the change line is sent. The 303-byte reply comes last, so no later row meets its unread
    // rest.
    const CutCase cases[] = {
        {std::string(96, 'x') + "GSM\n", false},  // 100 bytes: "GSM" ends at 98
        {std::string(97, 'x') + "GSM", true},      // 100 bytes: the "M" is cut
        {std::string(300, 'y') + "GSM", true},     // read in part; the rest is left queued
    };
    OpenAndForget();
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.reply.size());
        tester->Answer(":CONF:CSYS?", c.reply);
        EXPECT_TRUE(tool.SYS_ChangeAppForm(false));
        const Lines lines = Transcript();
        // Stops the test here if the read is missing, since the next check indexes the second
        // line.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], Read(100, c.reply.substr(0, 100)));
        EXPECT_EQ(lines.size(), c.changes ? 3u : 2u);
        if (!c.changes) {
            EXPECT_EQ(std::string(tool.m_pszCmdBuf), std::string(96, 'x') + "GSM");
        }
        Forget();
    }
}

TEST_F(ToolGsm, CheckFirmwareLooksForEdgeInTheOptionList)
{
    struct OptionCase {
        const char* reply;
        bool result;
        unsigned int code;
    };
    // "EDGE" may stand anywhere in the list, but its case matters. A reply without it is a good
    // read with a negative answer, so it gets code 19 and not the 3 of a failed read.
    const OptionCase cases[] = {
        {"GPRS,EDGE\n", true, 0},
        {"EDGE\n", true, 0},
        {"GPRS,edge\n", false, 19},
        {"GPRS\n", false, 19},
    };
    OpenAndForget();
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.reply);
        tool.m_uiGpibFailCode = 0;
        tester->Answer("*OPT?", c.reply);
        EXPECT_EQ(tool.SYS_CHECK_Firmware(true), c.result);
        EXPECT_EQ(tool.m_uiGpibFailCode, c.code);
        EXPECT_THAT(Transcript(), ElementsAre(Sent("*OPT?"), "sleep 10", Read(100, c.reply)));
        Forget();
    }
}

// The link is not opened here: with false the call must succeed without needing one.
TEST_F(ToolGsm, CheckFirmwareFalseChecksNothing)
{
    EXPECT_TRUE(tool.SYS_CHECK_Firmware(false));
    EXPECT_THAT(Transcript(), IsEmpty());
}

TEST_F(ToolGsm, CheckFirmwareFailures)
{
    OpenAndForget();
    EXPECT_FALSE(tool.SYS_CHECK_Firmware(true));  // no reply
    EXPECT_EQ(tool.m_uiGpibFailCode, 3u);
    // The second open gets descriptor 2, hence the extra argument to Sent and the "ibonl 2 0"
    // below. The code is not cleared in between, so the failed write must replace the earlier 3
    // with 2.
    OpenAndForget();
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    EXPECT_FALSE(tool.SYS_CHECK_Firmware(true));
    EXPECT_EQ(tool.m_uiGpibFailCode, 2u);
    EXPECT_THAT(Transcript(), ElementsAre(Sent("*OPT?", 2) + " ERR EABO (injected)", "ibonl 2 0"));
}

}  // namespace
