// GSMWT4400 set-up: construction and copying, the system type the driver
// keeps and the lines it picks by it, band selection, cell level, channels,
// multislot, MS power and the coupling-loss table, on transcripts.

#include "GsmTest.h"

#include <cstring>

using gsm_test::Expected;
using gsm_test::GsmTest;
using gsm_test::ProtectedDriver;
using gsm_test::Sends;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

// Expected selection lines, each of which drops the current system with NONE before choosing the
// new one and its band type. Func_Set_Instrument_Sys words its selection differently, with a
// leading colon and NON, so its rows spell their lines out instead of using these constants.
const char kGsmInit[] = "CONF:CSYS NONE;:CONF:CSYS GSM;:CONF:GSM:TYPE GSM9001800";
const char kEgprsInit1800[] = "CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPR:TYPE GSM9001800";
const char kEgprsInit1900[] = "CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPR:TYPE GSM9001900";

using Member = std::function<int(GSMWT4400&)>;

TEST(GsmDriver, PublicConstructorSetsTheDefaults)
{
    // The constructor only has to store this address, and the test only compares it. It does not
    // point at a real CGpibManager, so no member that would use the manager may be called on this
    // driver.
    int managerStandIn = 0;
    CGpibManager* manager = reinterpret_cast<CGpibManager*>(&managerStandIn);
    const GSMWT4400 driver(manager);
    EXPECT_EQ(driver.m_nRetryCount, 5);
    EXPECT_EQ(driver.m_nMultiSlot, 1);
    EXPECT_EQ(driver.m_nMeasSlot, 1);
    EXPECT_EQ(driver.m_nEdgeTxCount, 10);
    EXPECT_EQ(driver.m_nPvlCount, 10);
    EXPECT_EQ(driver.m_eSystType, SYST_EGPRS_9001800);
    EXPECT_EQ(driver.m_nGsmTxCount, 10);
    EXPECT_EQ(driver.m_nPvtCount, 10);
    EXPECT_EQ(driver.m_nOrfsTranCount, 10);
    EXPECT_EQ(driver.m_nOrfsModCount, 10);
    EXPECT_EQ(driver.m_nBerType, 1);
    EXPECT_EQ(driver.m_nBerCount, 2000);
    EXPECT_EQ(driver.m_dCellLevel, -60.0);
    // Looping over the whole array covers each flag without the test having to know how many there
    // are.
    for (bool flag : driver.m_bOrfsTranSel)
        EXPECT_FALSE(flag);
    for (bool flag : driver.m_bOrfsModSel)
        EXPECT_FALSE(flag);
    EXPECT_EQ(driver.m_pGpibManager, manager);
}

TEST(GsmDriver, ProtectedConstructorDiffersInBerTypeAndHasNoManager)
{
    // This constructor takes no manager and starts with BER type 2 where the public one starts
    // with 1. The remaining checks pin defaults that the two share.
    const ProtectedDriver driver;
    EXPECT_EQ(driver.m_nBerType, 2);
    EXPECT_EQ(driver.m_pGpibManager, nullptr);
    EXPECT_EQ(driver.m_eSystType, SYST_EGPRS_9001800);
    EXPECT_EQ(driver.m_nBerCount, 2000);
    EXPECT_EQ(driver.m_dCellLevel, -60.0);
    // Comparing all kCmdSize bytes shows that the whole buffer is cleared. A string comparison
    // would stop at the first NUL and miss leftovers behind it.
    const char zeros[GSMWT4400::kCmdSize] = {};
    EXPECT_EQ(std::memcmp(driver.m_szCmd, zeros, sizeof zeros), 0);
}

TEST(GsmDriver, TheMemberSplittersAreTheLibrarysTokenizer)
{
    ProtectedDriver driver;
    CStringArray pieces;
    // The empty field between the two commas must come back as a piece of its own. If it were
    // dropped, "-3" would move from index 2 to index 1 and values read by position would shift.
    driver.StringToken("1.5,,-3", "", pieces, 1);
    ASSERT_EQ(pieces.GetSize(), 3);
    EXPECT_STREQ(pieces[0], "1.5");
    EXPECT_STREQ(pieces[1], "");
    EXPECT_STREQ(pieces[2], "-3");
    // Each row holds 20 bytes, so the 23-digit field is cut to its first 19 characters plus a NUL.
    // The rest of that field is skipped up to the comma, which is why the second row is "x" and
    // not the remaining digits.
    char rows[2][20];
    driver.GetVal("12345678901234567890123,x", rows);
    EXPECT_STREQ(rows[0], "1234567890123456789");
    EXPECT_STREQ(rows[1], "x");
}

TEST_F(GsmTest, CopiesTalkThroughTheSameManager)
{
    // Both fields are moved away from their constructed values first, so a copy that merely ran a
    // constructor would be noticed.
    driver->m_nMultiSlot = 3;
    std::strcpy(driver->m_szCmd, "kept");
    GSMWT4400 copy(*driver);
    EXPECT_EQ(copy.m_pGpibManager, manager);
    EXPECT_EQ(copy.m_nMultiSlot, 3);
    EXPECT_STREQ(copy.m_szCmd, "kept");
    // This object starts without a manager, so the pointer it holds afterwards can only have come
    // from the assignment.
    ProtectedDriver assigned;
    EXPECT_EQ(&(assigned = *driver), &assigned);
    EXPECT_EQ(assigned.m_pGpibManager, manager);
    // Sending through both objects shows that the copied pointer is usable. The two lines arrive
    // in one transcript, in call order.
    EXPECT_EQ(copy.Func_CLS(), 1);
    EXPECT_EQ(assigned.Func_CLS(), 1);
    EXPECT_EQ(Writes(), Sends({"*CLS", "*CLS"}));
}

TEST_F(GsmTest, SystemTypeChangesAsEachMemberSelects)
{
    // One selection: the type before the call, the lines it must write in order, and the type and
    // result afterwards. An empty list of lines means the call must not write at all.
    struct Case {
        const char* name;
        Member member;
        instr_SystType_Id from;
        std::vector<std::string> lines;
        instr_SystType_Id to;
        int result;
    };
    // The lambda keeps the pointer and not the text, so the band must outlive the table. String
    // literals do.
    const auto ptband = [](const char* band) { return [band](GSMWT4400& d) { return d.Func_Ptband(band); }; };
    // The type is passed as a plain int so that the rows can also try values the driver refuses,
    // such as 0 and 8.
    const auto system = [](int type, int channel, float level) {
        return [=](GSMWT4400& d) {
            return d.Func_Set_Instrument_Sys(static_cast<instr_SystType_Id>(type), channel, level);
        };
    };
    // For Ptband only the exact text "PCS" selects 1900; "DCS", "pcs" and "PCS1900" all lead to
    // 1800. The starting type decides between the short TYPE line and the full selection: PCS
    // sends the short line from types 6 and 7 but the full one from type 1, while DCS sends the
    // short line from 7 and the full one from 6. For Set_Instrument_Sys, channel 0 and level 0
    // leave only the selection line for types 1 and 2, while 6 and 7 still send both channel
    // lines. The refused types get a real channel and level, so any stray line would show.
    const Case cases[] = {
        {"Gsm_InitCnd", [](GSMWT4400& d) { return d.Func_Gsm_InitCnd(); }, SYST_EGPRS_9001800, {kGsmInit},
         SYST_GSM_9001800, 1},
        {"Gsm_InitCnd", [](GSMWT4400& d) { return d.Func_Gsm_InitCnd(); }, SYST_GSM_9001800, {}, SYST_GSM_9001800, 1},
        {"EDGE_InitCnd", [](GSMWT4400& d) { return d.Func_EDGE_InitCnd(); }, SYST_EGPRS_9001800, {},
         SYST_EGPRS_9001800, 1},
        {"EDGE_InitCnd", [](GSMWT4400& d) { return d.Func_EDGE_InitCnd(); }, SYST_EGPRS_9001900, {kEgprsInit1800},
         SYST_EGPRS_9001800, 1},
        {"Ptband PCS", ptband("PCS"), SYST_EGPRS_9001800, {":CONF:EGPR:TYPE GSM9001900", "CONF:CSYS?"},
         SYST_EGPRS_9001900, 1},
        {"Ptband PCS", ptband("PCS"), SYST_GSM_9001800, {kEgprsInit1900, "CONF:CSYS?"}, SYST_EGPRS_9001900, 1},
        {"Ptband PCS", ptband("PCS"), SYST_EGPRS_9001900, {":CONF:EGPR:TYPE GSM9001900", "CONF:CSYS?"},
         SYST_EGPRS_9001900, 1},
        {"Ptband DCS", ptband("DCS"), SYST_EGPRS_9001900, {":CONF:EGPR:TYPE GSM9001800", "CONF:CSYS?"},
         SYST_EGPRS_9001800, 1},
        {"Ptband pcs", ptband("pcs"), SYST_EGPRS_9001900, {":CONF:EGPR:TYPE GSM9001800", "CONF:CSYS?"},
         SYST_EGPRS_9001800, 1},
        {"Ptband DCS", ptband("DCS"), SYST_EGPRS_9001800, {kEgprsInit1800, "CONF:CSYS?"}, SYST_EGPRS_9001800, 1},
        {"Ptband PCS1900", ptband("PCS1900"), SYST_EGPRS_9001800, {kEgprsInit1800, "CONF:CSYS?"},
         SYST_EGPRS_9001800, 1},
        {"CellBand PCS", [](GSMWT4400& d) { return d.Func_CellBand("PCS"); }, SYST_EGPRS_9001800,
         {":CONF:EGPR:TYPE GSM9001900", "CONF:CSYS?"}, SYST_EGPRS_9001900, 1},
        {"Set_Instrument_Sys 1", system(1, 0, 0.0f), SYST_EGPRS_9001800,
         {":CONF:CSYS NON;:CONF:CSYS GSM;:CONF:GSM:TYPE GSM9001800"}, SYST_GSM_9001800, 1},
        {"Set_Instrument_Sys 2", system(2, 0, 0.0f), SYST_EGPRS_9001800,
         {":CONF:CSYS NON;:CONF:CSYS GSM;:CONF:GSM:TYPE GSM9001900"}, SYST_GSM_9001900, 1},
        {"Set_Instrument_Sys 6", system(6, 0, 0.0f), SYST_GSM_9001800,
         {":CONF:CSYS NON;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001800", ":CONFIGURE:EGPR:BS:PDTCH:ARFC 0",
          ":CONFIGURE:EGPRS:BS:BCH:ARFC 0"},
         SYST_EGPRS_9001800, 1},
        {"Set_Instrument_Sys 7", system(7, 0, 0.0f), SYST_GSM_9001800,
         {":CONF:CSYS NON;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001900", ":CONFIGURE:EGPR:BS:PDTCH:ARFC 0",
          ":CONFIGURE:EGPRS:BS:BCH:ARFC 0"},
         SYST_EGPRS_9001900, 1},
        {"Set_Instrument_Sys 3", system(3, 62, -70.5f), SYST_GSM_9001900, {}, SYST_GSM_9001900, 0},
        {"Set_Instrument_Sys 4", system(4, 62, -70.5f), SYST_GSM_9001900, {}, SYST_GSM_9001900, 0},
        {"Set_Instrument_Sys 5", system(5, 62, -70.5f), SYST_GSM_9001900, {}, SYST_GSM_9001900, 0},
        {"Set_Instrument_Sys 0", system(0, 62, -70.5f), SYST_GSM_9001900, {}, SYST_GSM_9001900, 0},
        {"Set_Instrument_Sys 8", system(8, 62, -70.5f), SYST_GSM_9001900, {}, SYST_GSM_9001900, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from type " + std::to_string(c.from));
        Forget();
        // Setting the type directly makes each row independent of what the previous row left
        // behind.
        driver->m_eSystType = c.from;
        EXPECT_EQ(c.member(*driver), c.result);
        EXPECT_EQ(Writes(), Sends(c.lines));
        EXPECT_EQ(driver->m_eSystType, c.to);
    }
}

TEST_F(GsmTest, SelectionThatFailsToWriteKeepsTheType)
{
    // There is no field for the type afterwards, because it must still be the starting one. In the
    // row that starts on type 7 the type would be 7 either way, so there the result and the absent
    // query are what show the failure.
    struct Case {
        const char* name;
        Member member;
        instr_SystType_Id from;
        std::string line;
    };
    const Case cases[] = {
        {"Gsm_InitCnd", [](GSMWT4400& d) { return d.Func_Gsm_InitCnd(); }, SYST_EGPRS_9001800, kGsmInit},
        {"EDGE_InitCnd", [](GSMWT4400& d) { return d.Func_EDGE_InitCnd(); }, SYST_GSM_9001800, kEgprsInit1800},
        {"Ptband PCS", [](GSMWT4400& d) { return d.Func_Ptband("PCS"); }, SYST_EGPRS_9001800,
         ":CONF:EGPR:TYPE GSM9001900"},
        {"Ptband PCS on 7", [](GSMWT4400& d) { return d.Func_Ptband("PCS"); }, SYST_EGPRS_9001900,
         ":CONF:EGPR:TYPE GSM9001900"},
        {"Ptband DCS", [](GSMWT4400& d) { return d.Func_Ptband("DCS"); }, SYST_EGPRS_9001900,
         ":CONF:EGPR:TYPE GSM9001800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Connecting comes before Forget so that whatever it puts on the bus stays out of the
        // comparison, and before FailNext so that the failure hits the member's own first write.
        ASSERT_EQ(driver->Func_Connect(0), 1);
        Forget();
        driver->m_eSystType = c.from;
        sim::bus::FailNext("ibwrt", sim::bus::EABO);
        EXPECT_EQ(c.member(*driver), 0);
        EXPECT_EQ(Writes(), Sends({c.line}));  // no "CONF:CSYS?" after it
        EXPECT_EQ(driver->m_eSystType, c.from);
    }
}

TEST_F(GsmTest, SystemSelectionSendsChannelsAndLevelForTheNewType)
{
    // The level is written with two decimals, so -70.5 becomes "-70.50". The GSM types set BCH and
    // then TCH, while the EGPRS types below set PDTCH first and BCH second.
    EXPECT_EQ(driver->Func_Set_Instrument_Sys(SYST_GSM_9001800, 62, -70.5f), 1);
    EXPECT_EQ(Writes(), Sends({":CONF:CSYS NON;:CONF:CSYS GSM;:CONF:GSM:TYPE GSM9001800", ":CONF:GSM:BS:BCH:ARFC 62",
                               ":CONF:GSM:BS:TCH:ARFC 62", ":CONF:GSM:BS:LEV -70.50"}));
    Forget();
    EXPECT_EQ(driver->Func_Set_Instrument_Sys(SYST_EGPRS_9001900, 512, -80.25f), 1);
    EXPECT_EQ(Writes(), Sends({":CONF:CSYS NON;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001900",
                               ":CONFIGURE:EGPR:BS:PDTCH:ARFC 512", ":CONFIGURE:EGPRS:BS:BCH:ARFC 512",
                               ":CONF:EGPR:BS:LEV -80.25"}));
    // Neither level sent above reaches m_dCellLevel. It keeps its constructed value, so it cannot
    // be read as the level last sent to the tester.
    EXPECT_EQ(driver->m_dCellLevel, -60.0);
}

TEST_F(GsmTest, SystemSelectionReportsSuccessWhateverTheWritesGave)
{
    // The failure hits the selection line itself, yet the type still changes and the result is 1.
    // For this member 1 means that the type was accepted, not that the writes went through, unlike
    // the members in the test before last.
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    EXPECT_EQ(driver->Func_Set_Instrument_Sys(SYST_GSM_9001900, 62, -70.5f), 1);
    EXPECT_EQ(driver->m_eSystType, SYST_GSM_9001900);
}

TEST_F(GsmTest, CellLevelAndTrafficChannelLinesFollowTheType)
{
    // What Func_SetCp and Func_Set_TrafficChannel must send for one stored type.
    struct Case {
        int type;
        const char* levelLine;    // null: none sent
        const char* trafficLine;  // null: none sent, result 0
    };
    // Types go in pairs that share their lines: 1 and 2, 4 and 5, 6 and 7. Type 3 has a level line
    // but no traffic channel line, and 0 and 9 have neither.
    const Case cases[] = {
        {1, ":CONF:GSM:BS:LEV -62.50", ":CONF:GSM:BS:TCH:ARFC 37"},
        {2, ":CONF:GSM:BS:LEV -62.50", ":CONF:GSM:BS:TCH:ARFC 37"},
        {3, ":RFG:LEV -62.50", nullptr},
        {4, ":CONF:GPRS:BS:LEV -62.50", ":CONFIGURE:GPRS:BS:BCH:ARFC 37"},
        {5, ":CONF:GPRS:BS:LEV -62.50", ":CONFIGURE:GPRS:BS:BCH:ARFC 37"},
        {6, ":CONF:EGPR:BS:LEV -62.50", ":CONFIGURE:EGPR:BS:PDTCH:ARFC 37"},
        {7, ":CONF:EGPR:BS:LEV -62.50", ":CONFIGURE:EGPR:BS:PDTCH:ARFC 37"},
        {0, nullptr, nullptr},
        {9, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        driver->m_eSystType = static_cast<instr_SystType_Id>(c.type);
        Forget();
        // A type without a level line still counts as success here, whereas the traffic channel
        // call below returns 0 when it has nothing to send.
        EXPECT_EQ(driver->Func_SetCp(-62.5f), 1);
        EXPECT_EQ(Writes(), c.levelLine ? Sends({c.levelLine}) : std::vector<std::string>{});
        Forget();
        EXPECT_EQ(driver->Func_Set_TrafficChannel(37), c.trafficLine ? 1 : 0);
        EXPECT_EQ(Writes(), c.trafficLine ? Sends({c.trafficLine}) : std::vector<std::string>{});
        EXPECT_EQ(driver->m_dCellLevel, -60.0);
    }
}

TEST_F(GsmTest, PassThroughMembersSendTheirLines)
{
    struct Case {
        const char* name;
        Member member;
        std::vector<std::string> lines;
        int result;
    };
    // InitMT, CkDone and McsSet write nothing and return 1. Set_EDGE_PSL repeats its one value
    // four times, so 3 becomes "3,3,3,3". The two-number MslCfg sends the BS count before the MSTA
    // count.
    const Case cases[] = {
        {"Reset", [](GSMWT4400& d) { return d.Func_Reset(); }, {"*IDN?", "*CLS"}, 1},
        {"CLS", [](GSMWT4400& d) { return d.Func_CLS(); }, {"*CLS"}, 1},
        {"InitMT", [](GSMWT4400& d) { return d.Func_InitMT(); }, {}, 1},
        {"CkDone", [](GSMWT4400& d) { return d.Func_CkDone("ignored"); }, {}, 1},
        {"McsSet", [](GSMWT4400& d) { return d.Func_McsSet(9); }, {}, 1},
        {"MsTxl1", [](GSMWT4400& d) { return d.Func_MsTxl1(5); }, {"CONF:EGPR:MSTA:PLEV 5"}, 1},
        {"Gsm_MsTxl1", [](GSMWT4400& d) { return d.Func_Gsm_MsTxl1(19); }, {"CONF:GSM:MSTA:PLEV 19"}, 1},
        {"Gsm_SetChanPwrLev", [](GSMWT4400& d) { return d.Func_Gsm_SetChanPwrLev(62, 5); },
         {":CONF:GSM:ASSALL 62,5"}, 1},
        {"Set_EDGE_PSL", [](GSMWT4400& d) { return d.Func_Set_EDGE_PSL(3); }, {"CONF:EGPR:MSTA:PSL 3,3,3,3"}, 1},
        {"SetGSMChannel",
         [](GSMWT4400& d) {
             // The call's own outcome is not looked at here; the constant only makes the lambda
             // fit Member, and the check rests on the two lines sent.
             d.Func_SetGSMChannel(975);
             return 1;
         },
         {":CONF:GSM:BS:BCH:ARFC 975", ":CONF:GSM:BS:TCH:ARFC 975"}, 1},
        {"MslCfg 4,2", [](GSMWT4400& d) { return d.Func_MslCfg(4, 2); },
         {":CONF:EGPR:BS:MSL 4", ":CONF:EGPR:MSTA:MSL 2"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        EXPECT_EQ(c.member(*driver), c.result);
        EXPECT_EQ(Writes(), Sends(c.lines));
    }
}

TEST_F(GsmTest, FailedWritesGiveEachMembersResult)
{
    struct Case {
        const char* name;
        Member member;
        std::vector<std::string> lines;
        int result;
    };
    // The driver is still on its default type 6, so SetCp and Set_TrafficChannel use their EGPR
    // lines. Members that send two lines stop after the first one fails. Set_EDGE_PSL is the
    // exception in its result, giving 1 although its write failed.
    const Case cases[] = {
        {"Reset", [](GSMWT4400& d) { return d.Func_Reset(); }, {"*IDN?"}, 0},
        {"CLS", [](GSMWT4400& d) { return d.Func_CLS(); }, {"*CLS"}, 0},
        {"SetCp", [](GSMWT4400& d) { return d.Func_SetCp(-60.0f); }, {":CONF:EGPR:BS:LEV -60.00"}, 0},
        {"Set_TrafficChannel", [](GSMWT4400& d) { return d.Func_Set_TrafficChannel(1); },
         {":CONFIGURE:EGPR:BS:PDTCH:ARFC 1"}, 0},
        {"MsTxl1", [](GSMWT4400& d) { return d.Func_MsTxl1(5); }, {"CONF:EGPR:MSTA:PLEV 5"}, 0},
        {"Set_EDGE_PSL", [](GSMWT4400& d) { return d.Func_Set_EDGE_PSL(3); }, {"CONF:EGPR:MSTA:PSL 3,3,3,3"}, 1},
        {"MslCfg text", [](GSMWT4400& d) { return d.Func_MslCfg("4"); }, {":CONF:EGPR:BS:MSL 4"}, 0},
        {"MslCfg 4,2", [](GSMWT4400& d) { return d.Func_MslCfg(4, 2); }, {":CONF:EGPR:BS:MSL 4"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(driver->Func_Connect(0), 1);
        Forget();
        sim::bus::FailNext("ibwrt", sim::bus::EABO);
        EXPECT_EQ(c.member(*driver), c.result);
        EXPECT_EQ(Writes(), Sends(c.lines));
        // The slot count is stored only once the BS line has been written, so a failure of that
        // line leaves the constructed 1 in place.
        EXPECT_EQ(driver->m_nMultiSlot, 1);
    }
}

TEST_F(GsmTest, InitialConditionsAskIdentityThenSetPhaseLength)
{
    tester->Answer("*IDN?", "SIM,4400\n");
    EXPECT_EQ(driver->Func_InitCnd(), 1);
    EXPECT_EQ(Transcript(), Expected().Ask("*IDN?", "SIM,4400\n").Send(":CONF:MEAS:PHAS:LENG 145").Lines());
    Forget();
    // Now the query goes out but its answer cannot be read. The phase length line must then be
    // held back and the call must return 0.
    sim::bus::FailNext("ibrd", sim::bus::EABO);
    EXPECT_EQ(driver->Func_InitCnd(), 0);
    EXPECT_EQ(Writes(), Sends({"*IDN?"}));
}

TEST_F(GsmTest, MultislotFromTextIsTheNumberItStartsWith)
{
    // Each text goes into the line unchanged, while the stored count is the leading number: "3+1"
    // is sent as it is and stored as 3. Text that does not start with a number, such as "x4", is
    // still sent, returns 1 and stores 0.
    const struct {
        const char* text;
        int slots;
    } cases[] = {{"3", 3}, {"3+1", 3}, {" 2", 2}, {"x4", 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Forget();
        EXPECT_EQ(driver->Func_MslCfg(CString(c.text)), 1);
        EXPECT_EQ(Writes(), Sends({std::string(":CONF:EGPR:BS:MSL ") + c.text}));
        EXPECT_EQ(driver->m_nMultiSlot, c.slots);
    }
}

TEST_F(GsmTest, TwoArgumentMultislotKeepsTheDownlinkCountWhenTheSecondWriteFails)
{
    sim::bus::FailCall(2, sim::bus::EABO);  // the first ibwrt succeeds, the second fails
    EXPECT_EQ(driver->Func_MslCfg(4, 2), 0);
    EXPECT_EQ(Writes(), Sends({":CONF:EGPR:BS:MSL 4", ":CONF:EGPR:MSTA:MSL 2"}));
    // A result of 0 does not mean that nothing changed: the first line was written, so its count
    // of 4 stays although the call failed.
    EXPECT_EQ(driver->m_nMultiSlot, 4);
}

TEST_F(GsmTest, LineThatWouldNotFitTheCommandBufferIsRefusedUnsent)
{
    // ":CONF:EGPR:BS:MSL " is 18 characters; with a NUL the buffer holds 399.
    const std::string fits(381, '1');
    EXPECT_EQ(driver->Func_MslCfg(CString(fits.c_str())), 1);
    EXPECT_EQ(Writes(), Sends({":CONF:EGPR:BS:MSL " + fits}));
    Forget();
    // The accepted call stored a count read from its own text, so the field is put back to 1 to
    // show that the refused call leaves it alone.
    driver->m_nMultiSlot = 1;
    // One more digit makes 18 + 382 = 400 characters, which leaves no room for the NUL.
    EXPECT_EQ(driver->Func_MslCfg(CString((fits + "1").c_str())), 0);
    EXPECT_THAT(Transcript(), IsEmpty());
    EXPECT_EQ(driver->m_nMultiSlot, 1);

    // Printed with two decimals, 3.0e38 takes 39 digits, a point and two more digits, 42
    // characters in all. The table holds 16 such numbers, or 672 characters before separators, far
    // beyond the 399 that fit.
    float losses[4] = {-3.0e38f, 3.0e38f, 3.0e38f, 3.0e38f};
    const float frequencies[8] = {3.0e38f, 3.0e38f, 3.0e38f, 3.0e38f, 3.0e38f, 3.0e38f, 3.0e38f, 3.0e38f};
    EXPECT_EQ(driver->Func_AmptdOffset(losses, frequencies), 0);
    EXPECT_THAT(Transcript(), IsEmpty());
    EXPECT_EQ(losses[0], 3.0e38f);  // made positive before the line was built
}

TEST_F(GsmTest, CouplingLossTableSendsEachLossForTwoPoints)
{
    // Loss i belongs to frequencies 2i and 2i+1 and is sent without its sign. So -1.5 appears as
    // 1.50 behind both 824.20 and 848.80, and -3.0 as 3.00 behind 1710.20 and 1784.80.
    float losses[4] = {-1.5f, 2.0f, -3.0f, 0.25f};
    const float frequencies[8] = {824.2f, 848.8f, 880.0f, 915.0f, 1710.2f, 1784.8f, 1850.2f, 1909.8f};
    EXPECT_EQ(driver->Func_AmptdOffset(losses, frequencies), 1);
    EXPECT_EQ(Writes(), Sends({"CONF:COUPLOSS:DATA \"Deruzu.cpl\",824.20,1.50,848.80,1.50,880.00,2.00,915.00,2.00,"
                               "1710.20,3.00,1784.80,3.00,1850.20,0.25,1909.80,0.25",
                               "CONF:COUPLOSS:NAME \"Deruzu.cpl\"", "CONF:COUP:STAT ON"}));
    // The signs are removed in the caller's own array, so a caller that reuses it afterwards finds
    // positive losses.
    EXPECT_THAT(losses, ElementsAre(1.5f, 2.0f, 3.0f, 0.25f));
    // All three lines go out from the command buffer, so it ends holding the last.
    EXPECT_STREQ(driver->m_szCmd, "CONF:COUP:STAT ON");
}

TEST_F(GsmTest, CouplingLossTableStopsAtTheFirstFailedWrite)
{
    float losses[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float frequencies[8] = {};
    // The second write is the line that names the table. The line that switches the correction on
    // must not follow it, so exactly two writes are expected.
    sim::bus::FailCall(2, sim::bus::EABO);
    EXPECT_EQ(driver->Func_AmptdOffset(losses, frequencies), 0);
    const auto sent = Writes();
    // An ASSERT is needed because the next check indexes the second element, which a shorter list
    // would not have.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], talvane_test::Sent("CONF:COUPLOSS:NAME \"Deruzu.cpl\""));
}

TEST_F(GsmTest, ConnectAndDisconnectGoThroughTheManager)
{
    EXPECT_EQ(driver->Func_Disconnect(), 1);
    // The wait comes before both ibonl calls. Nothing is forgotten first, so the fixture has to
    // hand over an empty transcript.
    EXPECT_THAT(Transcript(), ElementsAre("sleep 200", "ibonl 1 0", "ibonl 0 0"));
}

// Without a manager nothing reaches the bus and every member that would fails.
TEST_F(GsmTest, DriverWithoutManagerSendsNothingAndFails)
{
    // This constructor leaves the manager null, which is the state that each call below runs in.
    ProtectedDriver d;
    const std::vector<std::pair<const char*, Member>> members = {
        {"Connect", [](GSMWT4400& g) { return g.Func_Connect(0); }},
        {"Disconnect", [](GSMWT4400& g) { return g.Func_Disconnect(); }},
        {"Reset", [](GSMWT4400& g) { return g.Func_Reset(); }},
        {"InitCnd", [](GSMWT4400& g) { return g.Func_InitCnd(); }},
        {"Gsm_InitCnd", [](GSMWT4400& g) { return g.Func_Gsm_InitCnd(); }},
        {"CLS", [](GSMWT4400& g) { return g.Func_CLS(); }},
        {"Set_Instrument_Sys", [](GSMWT4400& g) { return g.Func_Set_Instrument_Sys(SYST_GSM_9001800, 1, 1.0f); }},
        {"Ptband", [](GSMWT4400& g) { return g.Func_Ptband("PCS"); }},
        {"CellBand", [](GSMWT4400& g) { return g.Func_CellBand("DCS"); }},
        {"SetCp", [](GSMWT4400& g) { return g.Func_SetCp(-60.0f); }},
        {"Set_TrafficChannel", [](GSMWT4400& g) { return g.Func_Set_TrafficChannel(1); }},
        {"MslCfg text", [](GSMWT4400& g) { return g.Func_MslCfg("2"); }},
        {"MslCfg", [](GSMWT4400& g) { return g.Func_MslCfg(2, 2); }},
        {"MsTxl1", [](GSMWT4400& g) { return g.Func_MsTxl1(1); }},
        {"Gsm_MsTxl1", [](GSMWT4400& g) { return g.Func_Gsm_MsTxl1(1); }},
        {"Gsm_SetChanPwrLev", [](GSMWT4400& g) { return g.Func_Gsm_SetChanPwrLev(1, 1); }},
        {"Set_EDGE_PSL", [](GSMWT4400& g) { return g.Func_Set_EDGE_PSL(1); }},
        {"AmptdOffset",
         [](GSMWT4400& g) {
             // The array sizes match what Func_AmptdOffset takes: four losses and two frequencies
             // for each of them.
             float losses[4] = {};
             const float points[8] = {};
             return g.Func_AmptdOffset(losses, points);
         }},
        {"GSM_Connect", [](GSMWT4400& g) { return g.Func_GSM_Connect(); }},
        {"CkAtt", [](GSMWT4400& g) { return g.Func_CkAtt(); }},
        {"CkTran", [](GSMWT4400& g) { return g.Func_CkTran(); }},
        {"EDGE_CkTran", [](GSMWT4400& g) { return g.Func_EDGE_CkTran(); }},
        {"HO", [](GSMWT4400& g) { return g.Func_HO("PCS", 512, 5); }},
        {"PdataStop", [](GSMWT4400& g) { return g.Func_PdataStop(); }},
        {"EDGE_Detach", [](GSMWT4400& g) { return g.Func_EDGE_Detach(); }},
        {"CheckConnStatus", [](GSMWT4400& g) { return g.Func_CheckConnStatus(); }},
        {"GetGsmBer",
         [](GSMWT4400& g) {
             // The start value acts as a marker. If the member leaves it alone, 0 is added to its
             // result; if it writes a different value, 10 is added. A total of 0 therefore shows
             // both the failure and an untouched output.
             float ber = 7.0f;
             return g.Func_GetGsmBer(&ber) + (ber == 7.0f ? 0 : 10);
         }},
        {"InitBerMeasure", [](GSMWT4400& g) { return g.Func_InitBerMeasure(); }},
        {"FetchBerValue",
         [](GSMWT4400& g) {
             float ber = 7.0f;
             return g.Func_FetchBerValue(&ber) + (ber == 7.0f ? 0 : 10);
         }},
        {"GetGsmRxReport",
         [](GSMWT4400& g) {
             float level = 7.0f;
             return g.Func_GetGsmRxReport(&level) + (level == 7.0f ? 0 : 10);
         }},
        {"SetGSMChannel",
         [](GSMWT4400& g) {
             // As this wrapper returns a fixed 0, the result check says nothing about the member;
             // the empty transcript and the unchanged fields do. The same holds for RelaseCall and
             // CheckEDGECondition.
             g.Func_SetGSMChannel(1);
             return 0;
         }},
        {"RelaseCall",
         [](GSMWT4400& g) {
             g.Func_RelaseCall();
             return 0;
         }},
        {"CheckEDGECondition",
         [](GSMWT4400& g) {
             g.Func_CheckEDGECondition();
             return 0;
         }},
        {"DrainErrorQueue",
         [](GSMWT4400& g) {
             char buffer[400] = {};
             // The downcast is valid only because the loop below passes a ProtectedDriver. Calling
             // this entry with a plain GSMWT4400 would be undefined behaviour.
             return static_cast<ProtectedDriver&>(g).DrainErrorQueue(buffer) ? 1 : 0;
         }},
    };
    for (const auto& m : members) {
        SCOPED_TRACE(m.first);
        Forget();
        EXPECT_EQ(m.second(d), 0);
        EXPECT_THAT(Transcript(), IsEmpty());
        // Set_Instrument_Sys, Ptband and CellBand are all called with arguments that select a
        // type, so these checks show that a missing manager stops them before they store it. For
        // Set_Instrument_Sys this differs from a failed write, after which it does change the
        // type.
        EXPECT_EQ(d.m_eSystType, SYST_EGPRS_9001800);
        EXPECT_EQ(d.m_nMultiSlot, 1);
        EXPECT_EQ(d.m_dCellLevel, -60.0);
    }
}

// A member that would send nothing in the driver's state keeps its result
// without a manager: it never needed the bus.
TEST_F(GsmTest, DriverWithoutManagerKeepsResultsThatNeedNoBus)
{
    ProtectedDriver d;
    EXPECT_EQ(d.Func_EDGE_InitCnd(), 1);  // the type is already 6
    // With the type already at GSM 900/1800, Func_Gsm_InitCnd has nothing to select and so needs
    // no manager.
    d.m_eSystType = SYST_GSM_9001800;
    EXPECT_EQ(d.Func_Gsm_InitCnd(), 1);
    // Type 9 separates the two kinds of call: SetCp has no line for it and succeeds, while
    // EDGE_InitCnd has to select type 6 and fails, leaving 9 in place.
    d.m_eSystType = static_cast<instr_SystType_Id>(9);
    EXPECT_EQ(d.Func_SetCp(-60.0f), 1);  // no cell level line for this type
    EXPECT_EQ(d.Func_EDGE_InitCnd(), 0);  // this one would have to write
    EXPECT_EQ(d.m_eSystType, static_cast<instr_SystType_Id>(9));
    EXPECT_THAT(Transcript(), IsEmpty());
}

}  // namespace
