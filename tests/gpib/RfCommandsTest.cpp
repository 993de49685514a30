// CGpibManager RF set-up and measurements: the lines each operation sends, in
// order, with its sleeps, and the result it gives, on transcripts in virtual time.

#include <tests/support/BusTest.h>

#include <src/gpib/GpibManager.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

using talvane_test::BusTest;
using talvane_test::Read;
using talvane_test::Sent;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using Lines = std::vector<std::string>;

const Lines kModeTestLines = {Sent("CONF:CSYS NON"), Sent("CONF:CSYS GEN"), Sent("RFG:MOD NO"),
                              Sent("RFG:STAT ON")};

Lines Concat(Lines first, const Lines& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class Rf : public BusTest {
protected:
    void OpenAndForget()
    {
        ASSERT_TRUE(manager.OpenGpib());
        Forget();
    }
    std::string CmdBuf() const { return manager.m_pszCmdBuf; }

    CGpibManager manager;
};

TEST_F(Rf, SetModeTestSendsFourGeneratorLinesAndReportsTheLastWrite)
{
    OpenAndForget();
    EXPECT_TRUE(manager.SetModeTest());
    EXPECT_EQ(Transcript(), kModeTestLines);

    OpenAndForget();
    sim::bus::FailCall(4, sim::bus::EABO);  // the write of "RFG:STAT ON"
    EXPECT_FALSE(manager.SetModeTest());
}

TEST_F(Rf, SetModeTestGoesOnAfterAFailedWrite)
{
    OpenAndForget();
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    EXPECT_FALSE(manager.SetModeTest());
    const Lines lines = Transcript();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("ibwrt", 0) == 0; }),
              4);
}

TEST_F(Rf, SetRfBandTunesGeneratorThenAnalyserToTheReferenceChannel)
{
    struct BandCase {
        unsigned int band;
        const char* generator;
        const char* analyser;
    };
    const BandCase cases[] = {
        {0, "RFG:FREQ 942400024.41", "RFAN:FREQ 897400024.41"},    // channel 37
        {1, "RFG:FREQ 1805199951.17", "RFAN:FREQ 1710199951.17"},  // channel 512
        {2, "RFG:FREQ 875600036.62", "RFAN:FREQ 830600036.62"},    // channel 160
        {3, "RFG:FREQ 1967399902.34", "RFAN:FREQ 1887399902.34"},  // channel 698
    };
    OpenAndForget();
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.band);
        Forget();
        EXPECT_TRUE(manager.SetRfBand(c.band));
        EXPECT_EQ(manager.m_uiRfBand, c.band);
        EXPECT_THAT(Transcript(), ElementsAre(Sent(c.generator), Sent(c.analyser)));
    }
}

TEST_F(Rf, SetRfBandRefusesOtherCodesWithoutSendingOrStoring)
{
    OpenAndForget();
    manager.m_uiRfBand = 2;
    for (unsigned int band : {4u, 5u, 7u, 8u, UINT_MAX}) {
        SCOPED_TRACE(band);
        EXPECT_FALSE(manager.SetRfBand(band));
        EXPECT_EQ(manager.m_uiRfBand, 2u);
    }
    EXPECT_THAT(Transcript(), IsEmpty());
}

TEST_F(Rf, SetRfBandIsTrueWhateverTheTuningWritesGave)
{
    OpenAndForget();
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    EXPECT_TRUE(manager.SetRfBand(1));
}

TEST_F(Rf, SetTestFunctionRunsTheModeLinesThenTheSignalType)
{
    struct KindCase {
        unsigned int kind;
        Lines extra;
        bool result;
    };
    const KindCase cases[] = {
        {0, {Sent("RFG:STYP CWAV")}, true},
        {1, {Sent("RFG:STYP BURS")}, true},
        {2, {}, false},
        {UINT_MAX, {}, false},
    };
    OpenAndForget();
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        Forget();
        EXPECT_EQ(manager.SetTestFunction(c.kind), c.result);
        EXPECT_EQ(Transcript(), Concat(kModeTestLines, c.extra));
    }
}

TEST_F(Rf, SetTestFunctionIsTrueEvenWhenTheSignalTypeWriteFails)
{
    OpenAndForget();
    sim::bus::FailCall(5, sim::bus::EABO);
    EXPECT_TRUE(manager.SetTestFunction(1));
    EXPECT_EQ(Transcript()[4], Sent("RFG:STYP BURS") + " ERR EABO (injected)");
}

TEST_F(Rf, SetCellPowerSendsTheLevelWithTwoDecimalsAndIsAlwaysFalse)
{
    OpenAndForget();
    for (int level : {-60, 0, 13, INT_MIN}) {
        SCOPED_TRACE(level);
        Forget();
        EXPECT_FALSE(manager.SetCellPower(level));
        EXPECT_THAT(Transcript(), ElementsAre(Sent("RFG:LEV " + std::to_string(level) + ".00")));
    }
}

TEST_F(Rf, SetRfFreqSendsTheRuleLineUnderTheStoredBand)
{
    struct FreqCase {
        unsigned int band;
        int channel;
        bool generator, offset, side;
        const char* line;
    };
    const FreqCase cases[] = {
        {0, 37, true, true, true, "RFG:FREQ 942333024.41"},
        {0, 37, true, true, false, "RFG:FREQ 942467024.41"},
        {0, 37, true, false, true, "RFG:FREQ 942400024.41"},
        {0, 37, false, true, true, "RFAN:FREQ 897400024.41"},
        {5, 306, false, false, false, "RFAN:FREQ 479000000.00"},
        {7, 100, true, false, false, "RFG:FREQ 20000000.00"},
        {9, 100, false, false, false, "RFAN:FREQ 20000000.00"},
    };
    OpenAndForget();
    for (const FreqCase& c : cases) {
        SCOPED_TRACE(c.line);
        Forget();
        manager.m_uiRfBand = c.band;
        EXPECT_TRUE(manager.SetRfFreq(c.channel, c.generator, c.offset, c.side));
        EXPECT_THAT(Transcript(), ElementsAre(Sent(c.line)));
    }
}

TEST_F(Rf, SetRfFreqRefusesAChannelOutsideTheBandAndLeavesTheBuffer)
{
    OpenAndForget();
    manager.SetCellPower(-60);
    Forget();
    EXPECT_FALSE(manager.SetRfFreq(200, true, false, false));
    EXPECT_FALSE(manager.SetRfFreq(200, false, false, false));
    EXPECT_THAT(Transcript(), IsEmpty());
    EXPECT_EQ(CmdBuf(), "RFG:LEV -60.00");
}

TEST_F(Rf, SetRfFreqIsTrueWhateverTheWriteGave)
{
    OpenAndForget();
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    EXPECT_TRUE(manager.SetRfFreq(37, false, false, false));
}

TEST_F(Rf, SetRfOffsetSendsTheTableWithPositiveLossesThenNamesAndSwitchesIt)
{
    struct OffsetCase {
        float frequency1, loss1, frequency2, loss2;
        const char* data;
    };
    const OffsetCase cases[] = {
        {900.0f, -1.5f, 960.0f, 2.25f, "CONF:COUPLOSS:DATA \"Deruzu.cpl\",  900.00, 1.50,960.00, 2.25"},
        {1710.2f, -0.5f, 1880.0f, -3.75f, "CONF:COUPLOSS:DATA \"Deruzu.cpl\",  1710.20, 0.50,1880.00, 3.75"},
        {-5.0f, 0.0f, 0.0f, -0.0f, "CONF:COUPLOSS:DATA \"Deruzu.cpl\",  -5.00, 0.00,0.00, 0.00"},
        {FLT_MAX, 1.5f, 960.0f, 2.25f,
         "CONF:COUPLOSS:DATA \"Deruzu.cpl\",  340282346638528859811704183484516925440.00, 1.50,960.00, 2.25"},
    };
    OpenAndForget();
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.data);
        Forget();
        EXPECT_TRUE(manager.SetRfOffset(c.frequency1, c.loss1, c.frequency2, c.loss2));
        EXPECT_THAT(Transcript(), ElementsAre(Sent(c.data), Sent("CONF:COUP:NAME \"Deruzu.cpl\" "),
                                              Sent("CONF:COUP:STAT ON")));
    }
}

TEST_F(Rf, SetRfOffsetReportsTheLastWrite)
{
    OpenAndForget();
    sim::bus::FailCall(3, sim::bus::EABO);
    EXPECT_FALSE(manager.SetRfOffset(900.0f, 1.0f, 960.0f, 1.0f));
    OpenAndForget();
    sim::bus::FailCall(2, sim::bus::EABO);  // the name line: the link is off line after it
    EXPECT_FALSE(manager.SetRfOffset(900.0f, 1.0f, 960.0f, 1.0f));
}

TEST_F(Rf, SetRfOffsetThatWouldNotFitTheCommandBufferSendsNothing)
{
    OpenAndForget();
    manager.SetCellPower(-60);
    Forget();
    EXPECT_FALSE(manager.SetRfOffset(FLT_MAX, 1.5f, -FLT_MAX, 2.25f));
    EXPECT_FALSE(manager.SetRfOffset(900.0f, -FLT_MAX, 960.0f, FLT_MAX));
    EXPECT_THAT(Transcript(), IsEmpty());
    EXPECT_EQ(CmdBuf(), "RFG:LEV -60.00");
}

TEST_F(Rf, MeasureTxPwrClampsTheExpectedLevelThenReadsTheAverage)
{
    struct LevelCase {
        int expected;
        const char* line;
    };
    const LevelCase cases[] = {
        {45, "CONF:MEAS:LEV:EXP 30"},   {31, "CONF:MEAS:LEV:EXP 30"},   {30, "CONF:MEAS:LEV:EXP 30"},
        {0, "CONF:MEAS:LEV:EXP 0"},     {-16, "CONF:MEAS:LEV:EXP -16"}, {-17, "CONF:MEAS:LEV:EXP -16"},
        {-40, "CONF:MEAS:LEV:EXP -16"}, {INT_MIN, "CONF:MEAS:LEV:EXP -16"},
    };
    OpenAndForget();
    tester->Answer("CALC:MAV?", " 12.5,12.4\n");
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.expected);
        Forget();
        float power = 99.0f;
        EXPECT_EQ(manager.MeasureTxPwr(c.expected, &power), 0);
        EXPECT_EQ(power, 12.5f);
        EXPECT_THAT(Transcript(), ElementsAre(Sent(c.line), Sent("MEAS:ARR:RFTX:FPOW 10"), Sent("CALC:MAV?"),
                                              "sleep 10", Read(100, " 12.5,12.4\n")));
    }
}

TEST_F(Rf, MeasureTxPwrWithoutAReplyGivesZero)
{
    OpenAndForget();
    float power = 99.0f;
    EXPECT_EQ(manager.MeasureTxPwr(10, &power), 0);
    EXPECT_EQ(power, 0.0f);
    EXPECT_EQ(CmdBuf(), "CONF:MEAS:LEV:EXP 10");
}

TEST_F(Rf, MeasureTxPwrSendsEveryLineAfterAFailedOne)
{
    OpenAndForget();
    sim::bus::FailCall(2, sim::bus::EABO);  // the power array line; the link then goes off line
    float power = 99.0f;
    EXPECT_EQ(manager.MeasureTxPwr(10, &power), 0);
    EXPECT_EQ(power, 0.0f);
    EXPECT_THAT(Transcript(),
                ElementsAre(Sent("CONF:MEAS:LEV:EXP 10"), Sent("MEAS:ARR:RFTX:FPOW 10") + " ERR EABO (injected)",
                            "ibonl 1 0", Sent("CALC:MAV?") + " ERR EDVR", "ibonl 1 0 ERR EDVR", "sleep 10",
                            "ibrd 1 100 ERR EDVR", "ibonl 1 0 ERR EDVR"));
}

TEST_F(Rf, MeasureTxPwrCutsAFullReplyToTheCommandBuffer)
{
    OpenAndForget();
    const std::string reply = "-7.25" + std::string(95, '0');  // 100 bytes, the most a read takes
    tester->Answer("CALC:MAV?", reply);
    float power = 0.0f;
    EXPECT_EQ(manager.MeasureTxPwr(10, &power), 0);
    EXPECT_EQ(power, -7.25f);
    EXPECT_EQ(CmdBuf(), reply.substr(0, CGpibManager::kCmdBufSize - 1));
}

TEST_F(Rf, PowerArrayAndMeasurementParameterResultsAreFixed)
{
    OpenAndForget();
    EXPECT_FALSE(manager.MeasTxPwrArray());
    EXPECT_TRUE(manager.SetTxPwrMeasParam());
    EXPECT_THAT(Transcript(), ElementsAre(Sent("MEAS:ARR:RFTX:FPOW 10")));
}

TEST_F(Rf, MeasurePhaseQueriesTheFrequencyErrorAndReadsAtOnce)
{
    OpenAndForget();
    tester->Answer(":MEAS:RFTX:FREQ?", "-23.75,1\n");
    float error = 0.0f;
    EXPECT_EQ(manager.MeasurePhase(&error), 0);
    EXPECT_EQ(error, -23.75f);
    EXPECT_THAT(Transcript(), ElementsAre(Sent(":MEAS:RFTX:FREQ?"), Read(100, "-23.75,1\n")));
    EXPECT_EQ(CmdBuf(), ":MEAS:RFTX:FREQ?");
}

TEST_F(Rf, MeasurePhaseWithoutAReplyGivesZero)
{
    OpenAndForget();
    float error = 99.0f;
    EXPECT_EQ(manager.MeasurePhase(&error), 0);
    EXPECT_EQ(error, 0.0f);
}

TEST_F(Rf, TchSettingSendsTheAnalyserLineTwiceOrNothingAndIsAlwaysTrue)
{
    struct TchCase {
        unsigned int band;
        int channel;
        Lines lines;
    };
    const TchCase cases[] = {
        {0, 37, {Sent("RFAN:FREQ 897400024.41"), Sent("RFAN:FREQ 897400024.41")}},
        {5, 306, {Sent("RFAN:FREQ 479000000.00"), Sent("RFAN:FREQ 479000000.00")}},
        {0, 500, {}},
        {1, 886, {}},
    };
    OpenAndForget();
    for (const TchCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.band) + "/" + std::to_string(c.channel));
        Forget();
        manager.m_uiRfBand = c.band;
        EXPECT_TRUE(manager.TchSetting(c.channel));
        EXPECT_EQ(Transcript(), c.lines);
    }
}

}  // namespace
