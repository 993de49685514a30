// The library against the simulated tester: the signalling driver and the
// calibration tool run their sequences over the simulated bus in virtual time
// and get what a station with a working handset gives them, with no error on
// the tester's side.

#include <talvane/TalvaneDLL.h>

#include <sim/tester/SimTester.h>

#include <tests/support/BusTest.h>

#include <cmath>
#include <string>

using talvane_test::BusTest;

namespace {

class SimTesterLibrary : public BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        tester.reset();
        device = sim::AttachTester(scenario);
    }

    void Replug(const char* name)
    {
        ASSERT_TRUE(sim::ScenarioByName(name, scenario)) << name;
        device = sim::AttachTester(scenario);
    }

    std::string ErrorLog() const
    {
        std::string log;
        for (const std::string& entry : device->Model().errors.Log())
            log += entry + "\n";
        return log;
    }

    sim::Scenario scenario;
    std::shared_ptr<sim::SimTester> device;
};

class Driver {
public:
    Driver() : manager(TalvaneCreateGpibManager()), gsm(manager) {}
    ~Driver() { TalvaneDestroyGpibManager(manager); }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Connects and brings the tester to a cell of that system at that level.
    bool Cell(instr_SystType_Id type, float level)
    {
        return gsm.Func_Connect(0) == 1 && gsm.Func_Set_Instrument_Sys(type, 62, level) == 1;
    }

    CGpibManager* manager;
    GSMWT4400 gsm;
};

TEST_F(SimTesterLibrary, GsmCallBitErrorRatioAndRxLevel)
{
    Driver d;
    ASSERT_TRUE(d.Cell(SYST_GSM_9001800, -60.0f));
    EXPECT_EQ(d.gsm.Func_Gsm_MsTxl1(5), 1);
    EXPECT_EQ(d.gsm.Func_GSM_Connect(), 1);
    EXPECT_EQ(d.gsm.Func_CheckConnStatus(), 1);

    float ber = -1.0f;
    EXPECT_EQ(d.gsm.Func_GetGsmBer(&ber), 1);
    EXPECT_GE(ber, 0.0f);
    EXPECT_LT(ber, 2.4f);  // 3 dB above the handset's sensitivity
    float level = 99.0f;
    EXPECT_EQ(d.gsm.Func_GetGsmRxReport(&level), 1);
    EXPECT_LE(level, 2.0f);

    d.gsm.Func_RelaseCall();
    EXPECT_EQ(device->Model().handset.GsmCondition(), 0);
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(SimTesterLibrary, FixedBerMeasurementStartsAndFetches)
{
    Driver d;
    ASSERT_TRUE(d.Cell(SYST_GSM_9001800, -104.0f));
    ASSERT_EQ(d.gsm.Func_GSM_Connect(), 1);
    EXPECT_EQ(d.gsm.Func_InitBerMeasure(), 1);
    float ber = -1.0f;
    EXPECT_EQ(d.gsm.Func_FetchBerValue(&ber), 1);
    EXPECT_GE(ber, 0.0f);
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(SimTesterLibrary, EgprsAttachTransferHandoverAndDetach)
{
    Driver d;
    ASSERT_TRUE(d.Cell(SYST_EGPRS_9001800, -70.0f));
    EXPECT_EQ(d.gsm.Func_MsTxl1(5), 1);
    EXPECT_EQ(d.gsm.Func_CkAtt(), 1);
    EXPECT_EQ(d.gsm.Func_EDGE_CkTran(), 1);
    d.gsm.Func_CheckEDGECondition();
    EXPECT_EQ(device->Model().handset.EgprsCondition(), 5);

    EXPECT_EQ(d.gsm.Func_HO(CString("PCS"), 661, 3), 1);
    EXPECT_EQ(d.gsm.m_eSystType, SYST_EGPRS_9001900);
    const sim::Uplink uplink = device->Model().ActiveUplink();
    EXPECT_EQ(uplink.band, sim::Band::Pcs1900);
    EXPECT_EQ(uplink.channel, 661);

    EXPECT_EQ(d.gsm.Func_CkTran(), 1);
    EXPECT_EQ(d.gsm.Func_PdataStop(), 1);
    EXPECT_EQ(d.gsm.Func_EDGE_Detach(), 1);
    EXPECT_EQ(device->Model().handset.EgprsCondition(), 0);
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(SimTesterLibrary, GsmTransmitterMeasurements)
{
    Driver d;
    ASSERT_TRUE(d.Cell(SYST_GSM_9001800, -60.0f));
    ASSERT_EQ(d.gsm.Func_GSM_Connect(), 1);

    float rms = 0.0f, peak = 0.0f, frequency = 1e6f;
    EXPECT_EQ(d.gsm.Func_GetPhase_FERQ(&rms, &peak, &frequency), 1);
    EXPECT_GT(rms, 0.5f);
    EXPECT_GT(peak, rms);
    EXPECT_LT(std::abs(frequency), 100.0f);
    int pvt = -1;
    EXPECT_EQ(d.gsm.Func_GetGSMTx_All(&pvt, &peak, &rms, &frequency), 1);
    EXPECT_EQ(pvt, 1);
    EXPECT_EQ(d.gsm.Func_GetGsmPvt(&pvt), 1);
    EXPECT_EQ(pvt, 1);
    float power = 0.0f;
    EXPECT_EQ(d.gsm.Func_GetGsm_Pvl(&power), 1);
    EXPECT_NEAR(power, 33.0 - 1.4, 1.5);
    float switching[4] = {}, modulation[4] = {};
    EXPECT_EQ(d.gsm.Func_GetOrfs(switching, modulation), 1);
    EXPECT_NEAR(modulation[0], -65.0, 2.0);
    double r[18] = {};
    EXPECT_EQ(d.gsm.Func_RfTxMeasurements(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &pvt, &r[6], &r[7], &r[8], &r[9],
                                          &r[10], &r[11], &r[12], &r[13], &r[14], &r[15], &r[16], &r[17]),
              1);
    EXPECT_NEAR(r[3], 33.0 - 1.4, 1.5);  // burst power
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(SimTesterLibrary, EgprsTransmitterMeasurements)
{
    Driver d;
    ASSERT_TRUE(d.Cell(SYST_EGPRS_9001800, -70.0f));
    ASSERT_EQ(d.gsm.Func_CkAtt(), 1);
    ASSERT_EQ(d.gsm.Func_MslCfg(2, 2), 1);
    ASSERT_EQ(d.gsm.Func_EDGE_CkTran(), 1);

    float ema[5] = {};
    EXPECT_EQ(d.gsm.Func_GetEma(&ema[0], &ema[1], &ema[2], &ema[3], &ema[4]), 1);
    EXPECT_GT(ema[0], 1.0f);  // EVM in %
    int pvt = -1;
    float pvl = 0.0f;
    EXPECT_EQ(d.gsm.Func_GetEDGE_TxAll(&pvt, &pvl, &ema[0], &ema[1], &ema[2], &ema[3], &ema[4]), 1);
    EXPECT_EQ(pvt, 1);
    EXPECT_NEAR(pvl, 27.0 - 1.4, 1.5);
    EXPECT_EQ(d.gsm.Func_GetPvt(&pvt), 1);
    EXPECT_EQ(d.gsm.Func_GetPvl(&pvl), 1);
    float switching[4] = {}, modulation[4] = {};
    EXPECT_EQ(d.gsm.Func_GetOrfs(switching, modulation), 1);
    double r[16] = {};
    EXPECT_EQ(d.gsm.Func_EDGE_RfTxMeasurements(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &pvt, &r[8],
                                               &r[9], &r[10], &r[11], &r[12], &r[13], &r[14], &r[15]),
              1);
    EXPECT_EQ(r[15], 1.0);  // the first slot's group
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(SimTesterLibrary, FetchTimeoutGivesTheTimeoutValues)
{
    Replug("fetch-timeout");
    Driver d;
    ASSERT_TRUE(d.Cell(SYST_EGPRS_9001800, -70.0f));
    ASSERT_EQ(d.gsm.Func_CkAtt(), 1);
    ASSERT_EQ(d.gsm.Func_EDGE_CkTran(), 1);
    int pvt = 0;
    float values[6] = {};
    EXPECT_EQ(d.gsm.Func_GetEDGE_TxAll(&pvt, &values[0], &values[1], &values[2], &values[3], &values[4], &values[5]), 0);
    EXPECT_EQ(pvt, 9999);
    EXPECT_EQ(values[0], -9999.0f);
}

TEST_F(SimTesterLibrary, HandsetThatNeverAnswersFailsTheConnect)
{
    Replug("no-call");
    Driver d;
    ASSERT_TRUE(d.Cell(SYST_GSM_9001800, -60.0f));
    EXPECT_EQ(d.gsm.Func_GSM_Connect(), 0);
}

TEST_F(SimTesterLibrary, DroppedCallIsSeenByTheConnectionCheck)
{
    Replug("call-drop");
    Driver d;
    ASSERT_TRUE(d.Cell(SYST_GSM_9001800, -60.0f));
    ASSERT_EQ(d.gsm.Func_GSM_Connect(), 1);
    sim::bus::Advance(static_cast<unsigned long>(scenario.dropCallAfter));
    EXPECT_EQ(d.gsm.Func_CheckConnStatus(), 0);
}

TEST_F(SimTesterLibrary, ToolMeasuresPowerInGeneratorModeAndFindsNoBurstWithoutCall)
{
    CTalvaneTool tool;
    ASSERT_TRUE(tool.SysOpenGpib());
    EXPECT_TRUE(tool.SYS_CHECK_Firmware(true));
    EXPECT_TRUE(tool.GSM_SetModeTest(2));
    EXPECT_TRUE(tool.GSM_RfAnalFreq(37));
    float power = 0.0f;
    EXPECT_TRUE(tool.GSM_TxPwrMeasure(30.0f, &power));
    EXPECT_NEAR(power, 33.0 - 1.4, 1.5);  // level 5 at 900 MHz, less the cable

    EXPECT_TRUE(tool.GSM_SetModeTest(0));
    EXPECT_TRUE(tool.SYS_ChangeAppForm(false));
    EXPECT_FALSE(tool.GSM_TxPwrMeasure(30.0f, &power));  // no call: no burst to measure
    char text[64] = {};
    EXPECT_FALSE(tool.SYS_Get_m_uiGpibFailCode(text));
    EXPECT_STREQ(text, "WILLTEK4400_GSMPow_Meas_TimeOut");
}

TEST_F(SimTesterLibrary, ToolFindsTheMissingEdgeOption)
{
    Replug("no-edge");
    CTalvaneTool tool;
    ASSERT_TRUE(tool.SysOpenGpib());
    EXPECT_FALSE(tool.SYS_CHECK_Firmware(true));
}

}  // namespace
