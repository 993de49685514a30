// CTalvaneTool as a host sees it through the shared library: what a new tool
// holds, the fail-code life cycle and its texts, the members that forward to
// the tool's manager, and how tools, their copies and the flat functions share
// the one bus descriptor.

#include <talvane/TalvaneDLL.h>

#include "ToolTest.h"

#include <cstring>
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

// Sentinel text: FailText puts it in the buffer before the call, so getting it back shows that the
// call wrote no text at all.
const char kUntouched[] = "untouched";

class Tool : public talvane_test::ToolTest {
protected:
    // The text and result that SYS_Get_m_uiGpibFailCode gives now.
    std::pair<std::string, bool> FailText()
    {
        // 64 bytes leave room for the longest fail text, which takes 42 with its NUL.
        char text[64];
        std::strcpy(text, kUntouched);
        // Reading also resets the code to 0, so two FailText calls in a row give the stored
        // failure and then the pass. The tests below compare such pairs, and an extra call between
        // them would use up the code.
        const bool pass = tool.SYS_Get_m_uiGpibFailCode(text);
        return {text, pass};
    }
};

// --- the object -----------------------------------------------------------

TEST_F(Tool, NewToolHoldsItsOwnManagerBufferAndDriverAndStartsAtZero)
{
    CTalvaneTool fresh;
    EXPECT_NE(fresh.m_pGpibManager, nullptr);
    EXPECT_NE(fresh.m_pszCmdBuf, nullptr);
    // ASSERT rather than EXPECT, because the next check dereferences the pointer.
    ASSERT_NE(fresh.m_pGSMWT4400, nullptr);
    EXPECT_EQ(fresh.m_pGSMWT4400->m_pGpibManager, fresh.m_pGpibManager);
    // Two tools built separately share neither manager nor buffer; sharing comes from copying or
    // assigning, as the copy tests further down show.
    EXPECT_NE(fresh.m_pGpibManager, tool.m_pGpibManager);
    EXPECT_NE(fresh.m_pszCmdBuf, tool.m_pszCmdBuf);
    EXPECT_EQ(fresh.m_nTestMode, 0);
    EXPECT_EQ(fresh.m_nTxLevelBurst, 0);
    EXPECT_EQ(fresh.m_nMeasBurst, 0);
    EXPECT_EQ(fresh.m_nMsTxLevel, 0);
    EXPECT_EQ(fresh.m_nEtxpCount, 0);
    EXPECT_EQ(fresh.m_nMSlotConfig, 0);
    EXPECT_FALSE(fresh.m_bModeTest);
    EXPECT_EQ(fresh.m_uiGpibFailCode, 0u);
    EXPECT_EQ(fresh.m_uiRfBand, 0u);
    EXPECT_THAT(Transcript(), IsEmpty());
}

TEST_F(Tool, DestroyingAToolTakesTheBusDeviceOffLine)
{
    // Held by pointer so that the tool can be destroyed before the transcript is read. Its end
    // takes the opened descriptor 1 off line and then makes a second ibonl on descriptor 0.
    auto local = std::make_unique<CTalvaneTool>();
    ASSERT_TRUE(local->SysOpenGpib());
    Forget();
    local.reset();
    EXPECT_THAT(Transcript(), ElementsAre("ibonl 1 0", "ibonl 0 0"));
}

// --- fail codes -------------------------------------------------------------

TEST_F(Tool, SetFailCodeThenReadItThenReadThePassAfterIt)
{
    // True stores code 1, the can't-open text; the first read returns it and resets the code, so
    // the second read finds 0 and passes.
    tool.SYS_Set_m_uiGpibFailCode(true);
    EXPECT_EQ(FailText(), std::make_pair(std::string(".WILLTEK4400_Can't_Open_Gpib"), false));
    EXPECT_EQ(FailText(), std::make_pair(std::string("WILLTEK4400_Operation_Pass"), true));
}

TEST_F(Tool, SetFailCodeFalseClearsAnyCode)
{
    tool.m_uiGpibFailCode = 241;
    tool.SYS_Set_m_uiGpibFailCode(false);
    EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
}

TEST_F(Tool, EveryCodeUpTo18ReadsAsItsTextAndOnlyCode0Passes)
{
    // The index is the code: texts[2] is what code 2 reads as. A new code with a text needs its
    // entry at that position and a higher loop bound.
    const char* const texts[] = {
        "WILLTEK4400_Operation_Pass",
        ".WILLTEK4400_Can't_Open_Gpib",
        "WILLTEK4400_Write_Fail",
        "WILLTEK4400_Read_Fail",
        "WILLTEK4400_PAddress_not_Set",
        "WILLTEK4400_SAddress_not_Set",
        "WILLTEK4400_MissingOption",
        "WILLTEK4400_App_Not_Changed",
        "WILLTEK4400_ChPow_TimeOut",
        "WILLTEK4400_ChPow_Meas_SpecOver_HIGH",
        "WILLTEK4400_ThrPow_Meas_SpecOver",
        "WILLTEK4400_GSM_Meas_Phase_TimeOut",
        "WILLTEK4400_ChPow_Meas_SpecOver_LOW",
        "WILLTEK4400_ThermalPow_Meas_SpecOver_HIGH",
        "WILLTEK4400_ThermalPow_Meas_SpecOver_LOW",
        "WILLTEK4400_GSMPow_Meas_TimeOut",
        "WILLTEK4400_GSMPow_HighSpecOver",
        "WILLTEK4400_GSMPow_LowSpecOver",
        "WILLTEK4400_InitDone_TimeOut",
    };
    for (unsigned int code = 0; code <= 18; ++code) {
        SCOPED_TRACE(code);
        tool.m_uiGpibFailCode = code;
        // The longest text and its NUL fill 42 bytes exactly.
        char text[42];
        EXPECT_EQ(tool.SYS_Get_m_uiGpibFailCode(text), code == 0);
        EXPECT_STREQ(text, texts[code]);
        // The reset happens on every read, whether the code was a failure or the pass.
        EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
    }
}

// A code outside the table still counts as a failure: the read returns false without touching the
// caller's buffer. A host that shows the buffer anyway shows whatever was in it before.
TEST_F(Tool, CodesWithoutTextFailLeaveTheBufferAndStillReset)
{
    for (unsigned int code : {19u, 241u, 243u, 1000u}) {
        SCOPED_TRACE(code);
        tool.m_uiGpibFailCode = code;
        EXPECT_EQ(FailText(), std::make_pair(std::string(kUntouched), false));
        EXPECT_EQ(FailText(), std::make_pair(std::string("WILLTEK4400_Operation_Pass"), true));
    }
}

TEST_F(Tool, RefusedWcdmaCallReadsAsNoTextThenPass)
{
    // A value set beforehand, so that any write through the pointer by the refused call would
    // show. The refusal stores a code that has no text.
    float power = 7.5f;
    EXPECT_FALSE(tool.WCDMA_TxMeasChanPow(-10.0f, &power));
    EXPECT_EQ(power, 7.5f);
    EXPECT_EQ(FailText(), std::make_pair(std::string(kUntouched), false));
    EXPECT_EQ(FailText(), std::make_pair(std::string("WILLTEK4400_Operation_Pass"), true));
}

TEST_F(Tool, CodeLeftFromAnEarlierFailureMakesModeTestFalseUntilRead)
{
    EXPECT_FALSE(tool.SYS_Clear());  // not open: the write fails, code 2
    EXPECT_EQ(tool.m_uiGpibFailCode, 2u);
    // A successful open does not clear the fail code: the 2 left by SYS_Clear is still there for
    // the mode test below.
    OpenAndForget();
    // False here reports the old code 2, not a failure of this call. The same call succeeds once
    // FailText has reset the code, and neither call writes to the bus.
    EXPECT_FALSE(tool.GSM_SetModeTest(1));
    EXPECT_EQ(FailText(), std::make_pair(std::string("WILLTEK4400_Write_Fail"), false));
    EXPECT_TRUE(tool.GSM_SetModeTest(1));
    EXPECT_THAT(Transcript(), IsEmpty());
}

// --- pass-through members ---------------------------------------------------

TEST_F(Tool, OpenWriteReadClearClose)
{
    // The opening itself asks *IDN? and reads the reply, so that answer must be in place before
    // SysOpenGpib.
    tester->Answer("*IDN?", "SIM,4400\n").Answer("*OPT?", "EDGE\n");
    EXPECT_TRUE(tool.SysOpenGpib());
    EXPECT_TRUE(tool.SysWrite("*OPT?"));
    // SysRead asks the driver for one byte less than the size it is given: 101 here becomes the
    // read of 100 in the transcript, which leaves room for the NUL.
    char reply[101];
    EXPECT_TRUE(tool.SysRead(reply, sizeof reply));
    EXPECT_STREQ(reply, "EDGE\n");
    EXPECT_TRUE(tool.SysClear());
    EXPECT_TRUE(tool.SET_GpibWrite("*RST"));
    EXPECT_TRUE(tool.SysCloseGpib());
    EXPECT_THAT(Transcript(),
                ElementsAre("ibdev 0 4 0 12 1 0", "sleep 200", "ibtmo 1 12", "sleep 200", Sent("*IDN?"),
                            "ibwait 1 0", Read(1024, "SIM,4400\n"), Sent("*OPT?"), Read(100, "EDGE\n"),
                            Sent("*CLR"), Sent("*RST"), "sleep 200", "ibonl 1 0", "ibonl 0 0"));
}

TEST_F(Tool, SetAddressActsAtTheNextOpenAndIgnoresItsSecondArgument)
{
    // The address is stored without a bus call. The 7 then takes the place of the usual 4 in
    // ibdev, and 99 appears nowhere in that call.
    EXPECT_TRUE(tool.SET_Address(7, 99));
    EXPECT_THAT(Transcript(), IsEmpty());
    tool.SysOpenGpib();
    EXPECT_EQ(Transcript().front(), "ibdev 0 7 0 12 1 0");
}

TEST_F(Tool, ModeTestBandAndTestFunctionAreTheManagers)
{
    OpenAndForget();
    EXPECT_TRUE(tool.SetModeTest());
    EXPECT_TRUE(tool.SetTestFunction(1));
    EXPECT_FALSE(tool.SetTestFunction(2));
    EXPECT_TRUE(tool.SetRfBand(0));
    EXPECT_FALSE(tool.SetRfBand(4));
    const Lines mode = {Sent("CONF:CSYS NON"), Sent("CONF:CSYS GEN"), Sent("RFG:MOD NO"), Sent("RFG:STAT ON")};
    Lines expected = mode;
    expected.insert(expected.end(), mode.begin(), mode.end());
    expected.push_back(Sent("RFG:STYP BURS"));
    expected.insert(expected.end(), mode.begin(), mode.end());
    // The two frequencies lie 45 MHz apart, the GSM 900 spacing between downlink (generator) and
    // uplink (analyser).
    expected.push_back(Sent("RFG:FREQ 942400024.41"));
    expected.push_back(Sent("RFAN:FREQ 897400024.41"));
    EXPECT_EQ(Transcript(), expected);
}

TEST_F(Tool, GeneratorAndAnalyserFollowTheManagersBandNotTheTools)
{
    OpenAndForget();
    EXPECT_TRUE(tool.SetRfBand(2));
    Forget();
    // Makes the tool's own band disagree with the manager's band 2. If the calls used this member,
    // the 824 and 869 MHz settings expected below would not come out.
    tool.m_uiRfBand = 0;
    // GSM 850 numbers its channels from 128, with the uplink of 128 at 824.2 MHz, which is the
    // analyser setting expected below.
    EXPECT_TRUE(tool.SetRfAnalFreq(128));
    EXPECT_TRUE(tool.SetRfGenFreq(128, true, true, true));
    EXPECT_FALSE(tool.SetRfAnalFreq(37));  // not a GSM 850 channel
    EXPECT_THAT(Transcript(), ElementsAre(Sent("RFAN:FREQ 824200012.21"), Sent("RFG:FREQ 869133012.21")));
    EXPECT_EQ(tool.m_uiRfBand, 0u);
}

TEST_F(Tool, CellPowerAndMeasurementsReportFalseButDeliverTheirValues)
{
    OpenAndForget();
    tester->Answer("CALC:MAV?", "-12.75\n").Answer(":MEAS:RFTX:FREQ?", "35.5\n");
    // The level does reach the bus as "RFG:LEV -60.00", so false from these three members does not
    // mean that nothing was sent.
    EXPECT_FALSE(tool.SetCellPower(-60));
    float power = 0.0f;
    EXPECT_FALSE(tool.MeasureTxPwr(10, &power));
    // An exact comparison is sound because -12.75, like 35.5 below, has an exact float
    // representation.
    EXPECT_EQ(power, -12.75f);
    float frequencyError = 0.0f;
    EXPECT_FALSE(tool.MeasurePhase(&frequencyError));
    EXPECT_EQ(frequencyError, 35.5f);
    EXPECT_THAT(Transcript(), ElementsAre(Sent("RFG:LEV -60.00"), Sent("CONF:MEAS:LEV:EXP 10"),
                                          Sent("MEAS:ARR:RFTX:FPOW 10"), Sent("CALC:MAV?"), "sleep 10",
                                          Read(100, "-12.75\n"), Sent(":MEAS:RFTX:FREQ?"), Read(100, "35.5\n")));
    // The fail code stays 0 although three calls returned false; here the return value and the
    // code disagree, and a host has to know which one it reads.
    EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
}

TEST_F(Tool, TxPwrMeasParamWritesNothingAndSucceeds)
{
    OpenAndForget();
    EXPECT_TRUE(tool.SetTxPwrMeasParam());
    EXPECT_THAT(Transcript(), IsEmpty());
}

TEST_F(Tool, RfOffsetIsTheManagersTwoPointTable)
{
    OpenAndForget();
    // Each frequency is paired with its offset. The -1.5 goes out as 1.50, without its sign, and
    // 2.25 as it is. The table is stored first, then selected by name, then switched on.
    EXPECT_TRUE(tool.SetRfOffset(900.0f, -1.5f, 960.0f, 2.25f));
    EXPECT_THAT(Transcript(), ElementsAre(Sent("CONF:COUPLOSS:DATA \"Deruzu.cpl\",  900.00, 1.50,960.00, 2.25"),
                                          Sent("CONF:COUP:NAME \"Deruzu.cpl\" "), Sent("CONF:COUP:STAT ON")));
}

TEST_F(Tool, FailingPassThroughLeavesTheFailCode)
{
    // Starting from both 0 and 3 shows that a failing pass-through member neither sets a code nor
    // clears one. SYS_Clear differs: it stores code 2 when its write fails.
    for (unsigned int code : {0u, 3u}) {
        SCOPED_TRACE(code);
        tool.m_uiGpibFailCode = code;
        EXPECT_FALSE(tool.SysWrite("*RST"));  // not open
        EXPECT_FALSE(tool.SysClear());
        char reply[16];
        EXPECT_FALSE(tool.SysRead(reply, sizeof reply));
        EXPECT_FALSE(tool.SET_GpibWrite("*RST"));
        EXPECT_EQ(tool.m_uiGpibFailCode, code);
    }
}

// --- copies and the shared bus descriptor -----------------------------------

TEST_F(Tool, CopyTalksThroughTheSameManagerBufferAndDriver)
{
    OpenAndForget();
    // Values other than the initial zeros, so that a copy that missed these members would be
    // noticed.
    tool.m_uiGpibFailCode = 3;
    tool.m_nMSlotConfig = 2;
    const CTalvaneTool copy(tool);
    EXPECT_EQ(copy.m_pGpibManager, tool.m_pGpibManager);
    EXPECT_EQ(copy.m_pszCmdBuf, tool.m_pszCmdBuf);
    EXPECT_EQ(copy.m_pGSMWT4400, tool.m_pGSMWT4400);
    EXPECT_EQ(copy.m_uiGpibFailCode, 3u);
    EXPECT_EQ(copy.m_nMSlotConfig, 2);
    CTalvaneTool assigned;
    // Building the assigned tool reset the shared descriptor to 0, so the bus is opened again, now
    // as descriptor 2. That is the descriptor the assignment below takes off line.
    OpenAndForget();
    assigned = tool;
    EXPECT_EQ(assigned.m_pGpibManager, tool.m_pGpibManager);
    EXPECT_EQ(assigned.m_pszCmdBuf, tool.m_pszCmdBuf);
    EXPECT_EQ(assigned.m_pGSMWT4400, tool.m_pGSMWT4400);
    // The assigned tool was the last holder of its own manager: letting it go
    // took the bus device off line.
    EXPECT_THAT(Transcript(), ElementsAre("ibonl 2 0", "ibonl 0 0"));
}

TEST_F(Tool, CopyOutlivedByItsSourceReleasesNothing)
{
    OpenAndForget();
    { CTalvaneTool copy(tool); }
    {
        CTalvaneTool assigned;
        assigned = tool;
        // Opening inside the block also drops what the assignment released, so that just the end
        // of the assigned tool is left for the transcript to catch. The descriptor is now 2.
        OpenAndForget();  // the new tool's manager reset the descriptor
    }
    EXPECT_THAT(Transcript(), IsEmpty());
    EXPECT_TRUE(tool.SYS_Clear());
    EXPECT_THAT(Transcript(), ElementsAre(Sent("*CLR", 2)));
}

TEST_F(Tool, LastOfSeveralCopiesReleasesOnce)
{
    CTalvaneTool third;
    auto first = std::make_unique<CTalvaneTool>();
    auto second = std::make_unique<CTalvaneTool>(*first);
    // Done before the bus is opened: releasing a manager closes the shared descriptor, so a later
    // assignment would cut off the connection the copies use.
    third = *second;  // lets go of the objects third made itself
    ASSERT_TRUE(first->SysOpenGpib());
    Forget();
    first.reset();
    second.reset();
    EXPECT_THAT(Transcript(), IsEmpty());
    EXPECT_TRUE(third.SYS_Clear());
    // Assigning through this reference is a self-assignment, which must not release the objects
    // before taking them back. The temporary copy after it must not take them along when it ends
    // either.
    const CTalvaneTool& same = third;
    third = same;
    third = CTalvaneTool(third);
    // The second *CLR on descriptor 1, with no ibonl before it, shows that the connection outlived
    // both assignments.
    EXPECT_TRUE(third.SYS_Clear());
    EXPECT_THAT(Transcript(), ElementsAre(Sent("*CLR"), Sent("*CLR")));
}

TEST_F(Tool, ToolCopiesAndFlatFunctionsShareOneDescriptor)
{
    ASSERT_TRUE(GpibConnect());  // descriptor 1
    {
        CTalvaneTool other;  // its new manager resets the shared descriptor to 0
        EXPECT_FALSE(GpibWrite("*CLS"));
    }
    Forget();
    OpenAndForget();  // descriptor 2, through the tool
    // Copying builds no new manager, so unlike the constructor it leaves the descriptor at 2 for
    // the three writes that follow.
    CTalvaneTool copy(tool);
    EXPECT_TRUE(copy.SysWrite("COPY"));
    EXPECT_TRUE(GpibWrite("FLAT"));
    EXPECT_TRUE(tool.SysWrite("TOOL"));
    EXPECT_THAT(Transcript(), ElementsAre(Sent("COPY", 2), Sent("FLAT", 2), Sent("TOOL", 2)));
}

TEST_F(Tool, ConstructingAToolResetsTheDescriptorTheFlatFunctionsUse)
{
    ASSERT_TRUE(GpibConnect());
    Forget();
    {
        // The block ends before the transcript is checked, so the calls made by the tool's
        // destruction are part of the expected lines.
        CTalvaneTool other;
        EXPECT_FALSE(GpibWrite("*CLS"));
    }
    // The write went to descriptor 0; the tool's end took descriptor 0 off
    // line twice, and descriptor 1 stays as it was.
    EXPECT_THAT(Transcript(), ElementsAre(Sent("*CLS", 0) + " ERR ENOL", "ibonl 0 0", "ibonl 0 0", "ibonl 0 0"));
}

}  // namespace
