// EGPRS calibration with CTalvaneTool, and the members it carries without a
// word to the tester: the lines sent, the fields read from the averaged power
// array, the members kept, the results and the fail codes, on transcripts.

#include <talvane/TalvaneDLL.h>

#include "ToolTest.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using talvane_test::BusTest;
using talvane_test::Read;
using talvane_test::Sent;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using Lines = std::vector<std::string>;

using ToolEgprs = talvane_test::ToolTest;

// --- band, channels, levels ----------------------------------------------------

TEST_F(ToolEgprs, PdtchBandSwitchesToEgprsWithTheBandsTesterType)
{
    struct BandCase {
        unsigned int band;
        const char* line;  // nullptr: nothing sent
        unsigned int rfBand;
        bool result;
        unsigned int code;
    };
    const char k1800[] = ":CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001800";
    const char k1900[] = ":CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001900";
    const BandCase cases[] = {
        {0, k1800, 0, true, 5},      {1, k1800, 1, true, 5},      {2, k1800, 2, true, 5},
        {3, k1900, 3, true, 5},      {4, nullptr, 9, false, 241}, {6, nullptr, 9, false, 241},
        {7, nullptr, 9, false, 241}, {8, nullptr, 9, false, 5},   {0xFFFFFFFFu, nullptr, 9, false, 5},
    };
    OpenAndForget();
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.band);
        tool.m_uiRfBand = 9;
        tool.m_nTestMode = 3;
        tool.m_uiGpibFailCode = 5;
        EXPECT_EQ(tool.EGPRS_PdtchBand(c.band), c.result);
        EXPECT_EQ(Transcript(), c.line ? Lines{Sent(c.line)} : Lines{});
        EXPECT_EQ(tool.m_uiRfBand, c.rfBand);
        EXPECT_EQ(tool.m_nTestMode, 3);
        EXPECT_EQ(tool.m_uiGpibFailCode, c.code);
        Forget();
    }
}

TEST_F(ToolEgprs, PdtchBandSetsTheBandTheToolTunesBy)
{
    OpenAndForget();
    EXPECT_TRUE(tool.EGPRS_PdtchBand(2));
    Forget();
    EXPECT_TRUE(tool.GSM_RfAnalFreq(128));
    EXPECT_THAT(Transcript(), ElementsAre(Sent(":RFAN:FREQ 824200012.21")));
}

TEST_F(ToolEgprs, PdtchBandReportsTrueWhateverItsWriteGave)
{
    EXPECT_TRUE(tool.EGPRS_PdtchBand(3));  // not open
    EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
}

struct LineCase {
    const char* member;
    std::function<bool(CTalvaneTool&, int)> call;
    int argument;
    const char* line;
};

const LineCase kLineCases[] = {
    {"EGPRS_BCH", &CTalvaneTool::EGPRS_BCH, 62, ":CONF:EGPR:BS:BCH:ARFC 62"},
    {"EGPRS_BCH", &CTalvaneTool::EGPRS_BCH, -1, ":CONF:EGPR:BS:BCH:ARFC 4294967295"},
    {"EGPRS_BCH", &CTalvaneTool::EGPRS_BCH, -2147483647 - 1, ":CONF:EGPR:BS:BCH:ARFC 2147483648"},
    {"EGPRS_TCH", &CTalvaneTool::EGPRS_TCH, 975, ":CONFIGURE:EGPR:BS:PDTCH:ARFC 975"},
    {"EGPRS_TCH", &CTalvaneTool::EGPRS_TCH, -1, ":CONFIGURE:EGPR:BS:PDTCH:ARFC 4294967295"},
    {"EGPRS_PdtchTch", &CTalvaneTool::EGPRS_PdtchTch, 512, ":CONFIGURE:EGPR:BS:PDTCH:ARFC 512"},
    {"EGPRS_PdtchTch", &CTalvaneTool::EGPRS_PdtchTch, -3, ":CONFIGURE:EGPR:BS:PDTCH:ARFC 4294967293"},
    {"EGPRS_MsTxLev", &CTalvaneTool::EGPRS_MsTxLev, 5, "CONF:EGPR:MSTA:PSL 5"},
    {"EGPRS_MsTxLev", &CTalvaneTool::EGPRS_MsTxLev, -2, "CONF:EGPR:MSTA:PSL -2"},
};

TEST_F(ToolEgprs, ChannelAndLevelLinesPrintChannelsUnsigned)
{
    OpenAndForget();
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.argument));
        EXPECT_TRUE(c.call(tool, c.argument));
        EXPECT_THAT(Transcript(), ElementsAre(Sent(c.line)));
        Forget();
    }
    EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
}

TEST_F(ToolEgprs, ChannelAndLevelLinesRecordAFailedWrite)
{
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.argument));
        tool.m_uiGpibFailCode = 0;
        EXPECT_FALSE(c.call(tool, c.argument));  // not open
        EXPECT_EQ(tool.m_uiGpibFailCode, 2u);
    }
}

// --- multislot ---------------------------------------------------------------

TEST_F(ToolEgprs, MSlotConfigTakesTheFirstKnownPatternInItsOrder)
{
    struct PatternCase {
        const char* text;
        int slots;
    };
    const PatternCase cases[] = {
        {"D1U1", 1},       {"D2U1", 1},      {"D2U2", 2},      {"D3U1", 1},       {"D3U2", 2},
        {"D4U1", 1},       {"D2U2 D2U1", 1}, {"D2U2,D1U1", 1}, {"D3U2 D3U1", 1},  {"D4U1 D3U2", 2},
        {"MSL D3U2x", 2},  {"d2u2", 0},      {"", 0},          {"D4U2", 0},       {"D2 U2", 0},
    };
    OpenAndForget();
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.text);
        tool.m_nMSlotConfig = -1;
        EXPECT_TRUE(tool.EGPRS_PdtchMSlotConfig(c.text));
        EXPECT_THAT(Transcript(), ElementsAre(Sent(":CONF:EGPR:BS:MSL " + std::to_string(c.slots))));
        EXPECT_EQ(tool.m_nMSlotConfig, c.slots);
        Forget();
    }
}

TEST_F(ToolEgprs, MSlotConfigWhoseWriteFailsKeepsTheOldValueAndCode)
{
    tool.m_nMSlotConfig = 2;
    tool.m_uiGpibFailCode = 3;
    EXPECT_FALSE(tool.EGPRS_PdtchMSlotConfig("D1U1"));  // not open
    EXPECT_EQ(tool.m_nMSlotConfig, 2);
    EXPECT_EQ(tool.m_uiGpibFailCode, 3u);
}

TEST_F(ToolEgprs, MsTxLevelBurstSendsTheLevelAndRemembersBoth)
{
    OpenAndForget();
    EXPECT_TRUE(tool.EGPRS_PdtchMsTxLevelBurst(3, 8));
    EXPECT_THAT(Transcript(), ElementsAre(Sent("CONF:EGPR:MSTA:PLEV 8")));
    EXPECT_EQ(tool.m_nTxLevelBurst, 3);
    EXPECT_EQ(tool.m_nMsTxLevel, 8);
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    EXPECT_FALSE(tool.EGPRS_PdtchMsTxLevelBurst(1, 15));
    EXPECT_EQ(tool.m_uiGpibFailCode, 2u);
    EXPECT_EQ(tool.m_nTxLevelBurst, 3);
    EXPECT_EQ(tool.m_nMsTxLevel, 8);
}

TEST_F(ToolEgprs, MeasBurstAndCountAreOnlyRemembered)
{
    OpenAndForget();
    EXPECT_TRUE(tool.EGPRS_PdtchMSlotMeasBurst(1));
    EXPECT_TRUE(tool.EGPRS_SetEtxpCount(20));
    EXPECT_EQ(tool.m_nMeasBurst, 1);
    EXPECT_EQ(tool.m_nEtxpCount, 20);
    EXPECT_THAT(Transcript(), IsEmpty());
}

TEST_F(ToolEgprs, FetcEtxpStartsTheArrayWithTheCountAndReadsNothing)
{
    OpenAndForget();
    ASSERT_TRUE(tool.EGPRS_SetEtxpCount(20));
    EXPECT_TRUE(tool.EGPRS_FetcEtxp());
    EXPECT_THAT(Transcript(), ElementsAre(Sent(":MEAS:EGPR:ARR:RFTX:POW? 20")));
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    EXPECT_FALSE(tool.EGPRS_FetcEtxp());
    EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
}

// --- averaged power per burst --------------------------------------------------

TEST_F(ToolEgprs, TxPwrMeasureReadsTheAverageAndPicksTheBurstsField)
{
    OpenAndForget();
    tester->Answer(":CALC:MAV?", "0,1,2,3,4,5,-20.5,-21.25\n");
    tool.m_nMSlotConfig = 2;
    float power = 0.0f;
    EXPECT_TRUE(tool.EGPRS_TxPwrMeasure(99, &power));
    EXPECT_EQ(power, -20.5f);
    EXPECT_THAT(Transcript(), ElementsAre(Sent(":CALC:MAV?"), "sleep 10", Read(100, "0,1,2,3,4,5,-20.5,-21.25\n")));
}

TEST_F(ToolEgprs, TxPwrMeasureFieldSelection)
{
    struct FieldCase {
        int measBurst;
        int slotConfig;
        const char* reply;
        bool result;
        float power;  // 7.0: untouched
    };
    const FieldCase cases[] = {
        {0, 2, "0,1,2,3,4,5,-20.5,-21.25\n", true, -20.5f},
        {1, 2, "0,1,2,3,4,5,-20.5,-21.25\n", true, -21.25f},  // the terminator stays in the field
        {0, 0, "0,,2,3,4,5,-19.75\n", true, -19.75f},         // an empty field counts
        {0, 7, "0,,2,3,4,5,-19.75\n", true, -19.75f},
        {0, 8, "0,,2,3,4,5,-19.75\n", false, 7.0f},           // fewer fields than slots
        {2, 2, "0,1,2,3,4,5,-20.5,-21.25\n", false, 7.0f},     // no field 8
        {1, 0, "0,1,2,3,4,5,-20.5,\n", true, 0.0f},           // field 7 is the terminator alone
        {1, 0, "0,1,2,3,4,5,-20.5,", false, 7.0f},            // an empty last field is no field
        {-6, 0, "-30.5,1\n", true, -30.5f},
        {-7, 0, "-30.5,1\n", false, 7.0f},                     // before the first field
        {-2147483647 - 1, 0, "-30.5,1\n", false, 7.0f},
        {2147483647, 0, "-30.5,1\n", false, 7.0f},
    };
    OpenAndForget();
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::string(c.reply) + " burst " + std::to_string(c.measBurst));
        tester->Answer(":CALC:MAV?", c.reply);
        tool.m_nMeasBurst = c.measBurst;
        tool.m_nMSlotConfig = c.slotConfig;
        float power = 7.0f;
        EXPECT_EQ(tool.EGPRS_TxPwrMeasure(0, &power), c.result);
        EXPECT_EQ(power, c.power);
        EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
    }
}

TEST_F(ToolEgprs, TxPwrMeasureSeesOnlyTheFirstHundredCharacters)
{
    OpenAndForget();
    // Field 6 starts at 96 and the read stops at 100 characters, so field 6
    // reads "-12." and field 7 is not seen.
    const std::string reply = std::string(85, '0') + ",1,2,3,4,5,-12.5,-13.5\n";
    tester->Answer(":CALC:MAV?", reply);
    float power = 0.0f;
    EXPECT_TRUE(tool.EGPRS_TxPwrMeasure(0, &power));
    EXPECT_EQ(power, -12.0f);
    tool.m_nMeasBurst = 1;
    tester = sim::bus::AttachScripted(4);  // without the rest of the last reply
    tester->Answer(":CALC:MAV?", reply);
    power = 7.0f;
    EXPECT_FALSE(tool.EGPRS_TxPwrMeasure(0, &power));
    EXPECT_EQ(power, 7.0f);
}

TEST_F(ToolEgprs, TxPwrMeasureFailures)
{
    OpenAndForget();
    float power = 7.0f;
    EXPECT_FALSE(tool.EGPRS_TxPwrMeasure(0, &power));  // no reply
    EXPECT_EQ(tool.m_uiGpibFailCode, 3u);
    EXPECT_EQ(power, 7.0f);
    OpenAndForget();
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    EXPECT_FALSE(tool.EGPRS_TxPwrMeasure(0, &power));
    EXPECT_EQ(tool.m_uiGpibFailCode, 2u);
    EXPECT_EQ(power, 7.0f);
    EXPECT_THAT(Transcript(), ElementsAre(Sent(":CALC:MAV?", 2) + " ERR EABO (injected)", "ibonl 2 0"));
}

TEST_F(ToolEgprs, TypicalTransmitPowerRun)
{
    OpenAndForget();
    tester->Answer(":CALC:MAV?", "1,2,3,4,5,6,-10.5,-11.5\n");
    float power = 0.0f;
    EXPECT_TRUE(tool.EGPRS_PdtchBand(1));
    EXPECT_TRUE(tool.EGPRS_BCH(700));
    EXPECT_TRUE(tool.EGPRS_TCH(698));
    EXPECT_TRUE(tool.EGPRS_PdtchMSlotConfig("D2U2"));
    EXPECT_TRUE(tool.EGPRS_PdtchMsTxLevelBurst(1, 5));
    EXPECT_TRUE(tool.EGPRS_PdtchMSlotMeasBurst(1));
    EXPECT_TRUE(tool.EGPRS_SetEtxpCount(10));
    EXPECT_TRUE(tool.EGPRS_FetcEtxp());
    EXPECT_TRUE(tool.EGPRS_TxPwrMeasure(0, &power));
    EXPECT_EQ(power, -11.5f);
    EXPECT_THAT(tester->Received(),
                ElementsAre("*IDN?", ":CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001800",
                            ":CONF:EGPR:BS:BCH:ARFC 700", ":CONFIGURE:EGPR:BS:PDTCH:ARFC 698", ":CONF:EGPR:BS:MSL 2",
                            "CONF:EGPR:MSTA:PLEV 5", ":MEAS:EGPR:ARR:RFTX:POW? 10", ":CALC:MAV?"));
}

// --- accepted and refused members ----------------------------------------------

TEST_F(ToolEgprs, AcceptedMembersSucceedWithoutABusCall)
{
    OpenAndForget();
    tool.m_uiGpibFailCode = 3;
    CString text("D2U2");
    char buffer[8] = "keep";
    EXPECT_TRUE(tool.EGPRS_InitEtxp());
    EXPECT_TRUE(tool.EGPRS_ModManualBurst(text));
    EXPECT_TRUE(tool.EGPRS_PdtchMcs(text));
    EXPECT_TRUE(tool.InitDoneMeas(buffer));
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(text, "D2U2");
    EXPECT_EQ(tool.m_uiGpibFailCode, 3u);
    EXPECT_THAT(Transcript(), IsEmpty());
}

TEST_F(ToolEgprs, UnsupportedMembersRecord241AndTouchNothing)
{
    CString text("keep");
    float value = 7.0f;
    int count = 3;
    char data[8] = "keep";
    struct RefusedCase {
        const char* member;
        std::function<bool(CTalvaneTool&)> call;
    };
    const RefusedCase cases[] = {
        {"EGPRS_SetEtxpTrig", [](CTalvaneTool& t) { return t.EGPRS_SetEtxpTrig(); }},
        {"EGPRS_SetEtxpTrigQual", [](CTalvaneTool& t) { return t.EGPRS_SetEtxpTrigQual(); }},
        {"EGPRS_SetEtxpCont", [&](CTalvaneTool& t) { return t.EGPRS_SetEtxpCont(text); }},
        {"EGPRS_SetEtxpCountState", [&](CTalvaneTool& t) { return t.EGPRS_SetEtxpCountState(text); }},
        {"EGPRS_SetEtxpTrigDelay", [&](CTalvaneTool& t) { return t.EGPRS_SetEtxpTrigDelay(text); }},
        {"WCDMA_TxPwrMeasSettingP", [](CTalvaneTool& t) { return t.WCDMA_TxPwrMeasSettingP(); }},
        {"WCDMA_AllControllerAutoEnable", [](CTalvaneTool& t) { return t.WCDMA_AllControllerAutoEnable(true); }},
        {"WCDMA_ModeSet", [](CTalvaneTool& t) { return t.WCDMA_ModeSet(1); }},
        {"WCDMA_ReqMsPowAmp", [](CTalvaneTool& t) { return t.WCDMA_ReqMsPowAmp(10.0f); }},
        {"WCDMA_SetExpPow", [](CTalvaneTool& t) { return t.WCDMA_SetExpPow(10.0f); }},
        {"WCDMA_Set_CellPower", [](CTalvaneTool& t) { return t.WCDMA_Set_CellPower(-60); }},
        {"WCDMA_RfGen", [](CTalvaneTool& t) { return t.WCDMA_RfGen(10700, -60); }},
        {"WCDMA_SetCh", [](CTalvaneTool& t) { return t.WCDMA_SetCh(true, 9750u); }},
        {"WCDMA_TxMeasChanPow", [&](CTalvaneTool& t) { return t.WCDMA_TxMeasChanPow(10.0f, &value); }},
        {"WCDMA_TxMeasThermalPow", [&](CTalvaneTool& t) { return t.WCDMA_TxMeasThermalPow(10.0f, &value); }},
        {"ExtractApcData",
         [&](CTalvaneTool& t) {
             t.ExtractApcData(data, &count, &value);
             return false;
         }},
    };
    OpenAndForget();
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.member);
        tool.m_uiGpibFailCode = 0;
        EXPECT_FALSE(c.call(tool));
        EXPECT_EQ(tool.m_uiGpibFailCode, 241u);
        EXPECT_THAT(Transcript(), IsEmpty());
    }
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(value, 7.0f);
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(data, "keep");
}

// --- the tokenizer member ----------------------------------------------------

TEST_F(ToolEgprs, StringTokenAppendsPiecesKeepingEmptyOnes)
{
    CStringArray pieces;
    pieces.Add("before");
    tool.StringToken("a,,b,", "", pieces, 1);
    ASSERT_EQ(pieces.GetSize(), 4);
    EXPECT_EQ(pieces[1], "a");
    EXPECT_EQ(pieces[2], "");
    EXPECT_EQ(pieces[3], "b");
    tool.StringToken("a,,b", ",", pieces, 0);
    EXPECT_EQ(pieces.GetSize(), 6);
}

}  // namespace
