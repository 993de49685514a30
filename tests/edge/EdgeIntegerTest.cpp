// Integer arguments at the edges: INT_MIN, -1 and INT_MAX for every channel,
// level, band code, mode, count, burst and address a caller gives the flat
// functions, the calibration tool and the signalling driver, or sets in the
// driver's counts. Each member gives its documented result; a number it
// prints reaches the tester whole ("%d", or "%lu" for the tool's EGPRS
// channels), and a value it refuses sends nothing.

#include "EdgeTest.h"

#include <src/frame/Globals.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

using edge_test::FirstMalformed;
using edge_test::Surfaces;
using testing::IsEmpty;

namespace {

// A marker, not a result: the test loop compares against it to skip the result check, so no row
// may use -99 as a real expected value.
constexpr int kAnyResult = -99;

// One table row, filled by position, so the order of the fields matters. A row that leaves out the
// last field gets fail code 0; a new field belongs after it, with a default, or the existing rows
// would shift.
struct IntegerMember {
    const char* name;
    // Gets the fixture, so a row can reach the tool, the driver and the tester's scripted answers;
    // rows for flat functions ignore it. A bool result is turned into 1 or 0 to fit the int.
    std::function<int(Surfaces&, int)> call;
    // The documented result for the value; kAnyResult where the result hangs
    // on the tester and only the lines are checked.
    std::function<int(int)> expected;
    // The text the value must reach the tester as; null: the member sends
    // nothing for these values.
    std::function<std::string(int)> printed;
    // Compared after the call in each row, flat and driver rows included, so a row without a code
    // also claims that the tool recorded none.
    unsigned int failCode = 0;  // the tool's fail code afterwards
};

std::function<int(int)> Always(int result)
{
    // Captured by value: the returned function is called long after this parameter is gone, and a
    // reference to it would dangle.
    return [result](int) { return result; };
}

std::string Decimal(int v) { return std::to_string(v); }
// Builds the text from the integer instead of formatting a float: INT_MAX must appear as
// 2147483647.00, while a float would round it to 2147483648.00.
std::string TwoDecimals(int v) { return std::to_string(v) + ".00"; }
// The conversion wraps modulo 2^32: -1 becomes 4294967295, INT_MIN becomes 2147483648, and INT_MAX
// stays 2147483647.
std::string Unsigned(int v) { return std::to_string(static_cast<unsigned int>(v)); }

// Builds the rows that the first test runs with each of its three values. A null text function
// claims that the bus stays silent; a given one claims a line carrying its text. A row covering
// two members in one call names both.
std::vector<IntegerMember> Members()
{
    return {
        // --- flat functions (E-GSM 900: none of these channels is in it) ---
        {"GpibBandSet",
         [](Surfaces&, int v) {
             // The result is kept in a local so that the band can be put back before returning.
             // The manager is a global, so a band left in it would outlast this row.
             const bool result = GpibBandSet(v);
             g_GpibManager.m_uiRfBand = 0;  // the band every load starts with
             return result ? 1 : 0;
         },
         Always(0), nullptr},
        {"GpibCellPower", [](Surfaces&, int v) { return GpibCellPower(v) ? 1 : 0; }, Always(0), TwoDecimals},
        {"GpibRfAnalFreq", [](Surfaces&, int v) { return GpibRfAnalFreq(v) ? 1 : 0; }, Always(0), nullptr},
        {"GpibRfGenFreq", [](Surfaces&, int v) { return GpibRfGenFreq(v, true, false) ? 1 : 0; }, Always(0), nullptr},
        {"GpibTchSetting", [](Surfaces&, int v) { return GpibTchSetting(v) ? 1 : 0; }, Always(1), nullptr},
        // Kinds other than 0 and 1: the generator-mode lines, then false.
        {"GpibTestFunction", [](Surfaces&, int v) { return GpibTestFunction(v) ? 1 : 0; }, Always(0),
         [](int) { return std::string("CONF:CSYS GEN"); }},
        {"GpibSetAddress", [](Surfaces&, int v) { return GpibSetAddress(v) ? 1 : 0; }, Always(1), nullptr},
        {"GpibTestMode", [](Surfaces&, int v) { return GpibTestMode(v) ? 1 : 0; }, Always(1), nullptr},
        // The expected level is held to -16 .. 30 dBm.
        {"GpibTxPwrMeasure",
         [](Surfaces&, int v) {
             // Only storage for the reading, which no check looks at. The row is judged by the
             // return value and by the level sent: INT_MIN gives " -16", -1 gives " -1" and
             // INT_MAX gives " 30". The leading blank keeps the match at the start of a number.
             float power = 0.0f;
             return GpibTxPwrMeasure(v, &power);
         },
         Always(0), [](int v) { return " " + std::to_string(v < -16 ? -16 : v > 30 ? 30 : v); }},

        // --- calibration tool -------------------------------------------------
        {"SetRfBand", [](Surfaces& s, int v) { return s.tool.SetRfBand(static_cast<unsigned int>(v)) ? 1 : 0; },
         Always(0), nullptr},
        {"SetTestFunction",
         [](Surfaces& s, int v) { return s.tool.SetTestFunction(static_cast<unsigned int>(v)) ? 1 : 0; }, Always(0),
         [](int) { return std::string("CONF:CSYS GEN"); }},
        {"SetCellPower", [](Surfaces& s, int v) { return s.tool.SetCellPower(v) ? 1 : 0; }, Always(0), TwoDecimals},
        {"SetRfAnalFreq", [](Surfaces& s, int v) { return s.tool.SetRfAnalFreq(v) ? 1 : 0; }, Always(0), nullptr},
        {"SetRfGenFreq", [](Surfaces& s, int v) { return s.tool.SetRfGenFreq(v, true, true, false) ? 1 : 0; },
         Always(0), nullptr},
        {"GSM_SetModeTest", [](Surfaces& s, int v) { return s.tool.GSM_SetModeTest(static_cast<unsigned int>(v)) ? 1 : 0; },
         Always(0), nullptr, 243},
        {"GSM_BandSet", [](Surfaces& s, int v) { return s.tool.GSM_BandSet(static_cast<unsigned int>(v)) ? 1 : 0; },
         Always(0), nullptr},
        {"EGPRS_PdtchBand", [](Surfaces& s, int v) { return s.tool.EGPRS_PdtchBand(static_cast<unsigned int>(v)) ? 1 : 0; },
         Always(0), nullptr},
        {"GSM_SetCellPower", [](Surfaces& s, int v) { return s.tool.GSM_SetCellPower(v) ? 1 : 0; }, Always(1),
         TwoDecimals},
        {"GSM_SetRfCh", [](Surfaces& s, int v) { return s.tool.GSM_SetRfCh(v) ? 1 : 0; }, Always(1), Decimal},
        {"GSM_RfFreq", [](Surfaces& s, int v) { return s.tool.GSM_RfFreq(v, true, true, false, 0.067f) ? 1 : 0; },
         Always(0), nullptr},
        {"GSM_RfAnalFreq", [](Surfaces& s, int v) { return s.tool.GSM_RfAnalFreq(v) ? 1 : 0; }, Always(0), nullptr},
        {"EGPRS_BCH", [](Surfaces& s, int v) { return s.tool.EGPRS_BCH(v) ? 1 : 0; }, Always(1), Unsigned},
        {"EGPRS_TCH", [](Surfaces& s, int v) { return s.tool.EGPRS_TCH(v) ? 1 : 0; }, Always(1), Unsigned},
        {"EGPRS_PdtchTch", [](Surfaces& s, int v) { return s.tool.EGPRS_PdtchTch(v) ? 1 : 0; }, Always(1), Unsigned},
        {"EGPRS_MsTxLev", [](Surfaces& s, int v) { return s.tool.EGPRS_MsTxLev(v) ? 1 : 0; }, Always(1), Decimal},
        {"EGPRS_PdtchMsTxLevelBurst",
         [](Surfaces& s, int v) {
             // A success return is not enough here: the row yields 1 only if the tool also holds
             // the value in both its burst and its level field afterwards.
             const bool result = s.tool.EGPRS_PdtchMsTxLevelBurst(v, v);
             return result && s.tool.m_nTxLevelBurst == v && s.tool.m_nMsTxLevel == v ? 1 : 0;
         },
         Always(1), Decimal},
        {"EGPRS_SetEtxpCount and EGPRS_FetcEtxp",
         [](Surfaces& s, int v) { return s.tool.EGPRS_SetEtxpCount(v) && s.tool.EGPRS_FetcEtxp() ? 1 : 0; },
         Always(1), Decimal},
        // The measured burst's field follows the six leading fields; a burst
        // whose field the reply does not carry gives no value.
        {"EGPRS_PdtchMSlotMeasBurst and EGPRS_TxPwrMeasure",
         [](Surfaces& s, int v) {
             // Eight fields: six leading ones, then two burst readings. Of the three edge values,
             // only -1 is expected to find a field in this reply; the other two must yield no
             // value.
             s.Tester().Answer(":CALC:MAV?", "0,1,2,3,4,5,-20.5,-21.25\n");
             float power = 1.0f;
             // The burst has to be set before the measurement that uses it, and && keeps that
             // order. If setting it fails, the measurement is not run and power keeps its 1.0.
             const bool result = s.tool.EGPRS_PdtchMSlotMeasBurst(v) && s.tool.EGPRS_TxPwrMeasure(0, &power);
             // Return value and output must agree. True with power changed gives 1, false with
             // power still 1.0 gives 0, and a mixed outcome gives -1, which the row never expects,
             // so it shows up as a failure.
             return result == (power != 1.0f) ? (result ? 1 : 0) : -1;
         },
         [](int v) { return v == -1 ? 1 : 0; }, [](int) { return std::string(); }},
        {"WCDMA_Set_CellPower", [](Surfaces& s, int v) { return s.tool.WCDMA_Set_CellPower(v) ? 1 : 0; }, Always(0),
         nullptr, 241},
        {"WCDMA_RfGen", [](Surfaces& s, int v) { return s.tool.WCDMA_RfGen(v, v) ? 1 : 0; }, Always(0), nullptr, 241},
        {"WCDMA_SetCh", [](Surfaces& s, int v) { return s.tool.WCDMA_SetCh(true, static_cast<unsigned int>(v)) ? 1 : 0; },
         Always(0), nullptr, 241},
        {"WCDMA_ModeSet", [](Surfaces& s, int v) { return s.tool.WCDMA_ModeSet(static_cast<unsigned int>(v)) ? 1 : 0; },
         Always(0), nullptr, 241},
        // An address with no device: the open finds no listener.
        {"SET_Address and SysOpenGpib",
         [](Surfaces& s, int v) {
             // Each step's result goes into a local instead of one && chain, so the address is put
             // back and the device opened again even when an earlier step went wrong.
             const bool set = s.tool.SET_Address(v, v);
             const bool opened = s.tool.SysOpenGpib();
             // Has to come between the two opens: the second one must succeed, and it can do so
             // only at an address where a device answers.
             s.tool.SET_Address(4, 0);
             const bool reopened = s.tool.SysOpenGpib();
             // Yields 1 only if the address was accepted, the open at the edge address failed and
             // the open at the restored one succeeded.
             return set && !opened && reopened ? 1 : 0;
         },
         Always(1), [](int) { return std::string(); }},

        // --- signalling driver --------------------------------------------------
        {"Func_Connect", [](Surfaces& s, int v) { return s.driver.Func_Connect(v); }, Always(1),
         [](int) { return std::string(); }},
        {"Func_Set_Instrument_Sys type",
         [](Surfaces& s, int v) { return s.driver.Func_Set_Instrument_Sys(static_cast<instr_SystType_Id>(v), 62, -60.0f); },
         Always(0), nullptr},
        {"Func_Set_Instrument_Sys channel",
         [](Surfaces& s, int v) { return s.driver.Func_Set_Instrument_Sys(SYST_GSM_9001800, v, -60.0f); }, Always(1),
         Decimal},
        {"Func_Set_TrafficChannel", [](Surfaces& s, int v) { return s.driver.Func_Set_TrafficChannel(v); }, Always(1),
         Decimal},
        {"Func_SetGSMChannel",
         [](Surfaces& s, int v) {
             s.driver.Func_SetGSMChannel(v);
             // A fixed 1 that satisfies the expected value; this row is really decided by the line
             // sent.
             return 1;
         },
         Always(1), Decimal},
        {"Func_MslCfg", [](Surfaces& s, int v) { return s.driver.Func_MslCfg(v, v); }, Always(1), Decimal},
        {"Func_MsTxl1", [](Surfaces& s, int v) { return s.driver.Func_MsTxl1(v); }, Always(1), Decimal},
        {"Func_Gsm_MsTxl1", [](Surfaces& s, int v) { return s.driver.Func_Gsm_MsTxl1(v); }, Always(1), Decimal},
        {"Func_Gsm_SetChanPwrLev", [](Surfaces& s, int v) { return s.driver.Func_Gsm_SetChanPwrLev(v, v); }, Always(1),
         Decimal},
        {"Func_Set_EDGE_PSL", [](Surfaces& s, int v) { return s.driver.Func_Set_EDGE_PSL(v); }, Always(1), Decimal},
        {"Func_McsSet", [](Surfaces& s, int v) { return s.driver.Func_McsSet(v); }, Always(1), nullptr},
        // To the band it is on already: the channel and level lines only.
        {"Func_HO",
         [](Surfaces& s, int v) {
             s.driver.m_eSystType = SYST_EGPRS_9001800;
             return s.driver.Func_HO("DCS", v, v);
         },
         Always(1), Decimal},
        // Counts of the transmitter and receiver measurements, set by a host:
        // the result hangs on what the tester answers.
        {"m_nGsmTxCount",
         [](Surfaces& s, int v) {
             // Left uninitialised because nothing reads it: the rows for counts look only at the
             // lines sent. The same goes for the outputs in the rows below.
             float r[3];
             // The count is not an argument, so it must be in the field before the call whose
             // lines have to carry it.
             s.driver.m_nGsmTxCount = v;
             return s.driver.Func_GetPhase_FERQ(&r[0], &r[1], &r[2]);
         },
         Always(kAnyResult), Decimal},
        {"m_nEdgeTxCount",
         [](Surfaces& s, int v) {
             float pvl;
             s.driver.m_nEdgeTxCount = v;
             return s.driver.Func_GetPvl(&pvl);
         },
         Always(kAnyResult), Decimal},
        {"m_nPvlCount",
         [](Surfaces& s, int v) {
             float power;
             s.driver.m_nPvlCount = v;
             return s.driver.Func_GetGsm_Pvl(&power);
         },
         Always(kAnyResult), Decimal},
        {"m_nOrfsModCount and m_nOrfsTranCount",
         [](Surfaces& s, int v) {
             float switching[4], modulation[4];
             s.driver.m_nOrfsModCount = v;
             s.driver.m_nOrfsTranCount = v;
             // Scripted before the call, since the member asks for its reply while it runs.
             s.Tester().Answer(":CALC:MAV?", "1\n");
             return s.driver.Func_GetOrfs(switching, modulation);
         },
         Always(kAnyResult), Decimal},
        {"m_nBerCount",
         [](Surfaces& s, int v) {
             float ber;
             s.driver.m_nBerCount = v;
             s.Tester().Answer(":STAT:OPER:SIGN:COND?", "0\n");
             return s.driver.Func_GetGsmBer(&ber);
         },
         Always(kAnyResult), Decimal},
    };
}

// Runs each row with each value in the same order: fresh start, call, result, fail code, lines.
// For example, GSM_SetRfCh with INT_MAX must return 1, leave fail code 0 and send a line with
// 2147483647, while GSM_SetModeTest with -1 must return 0, leave 243 and send nothing.
TEST_F(Surfaces, IntegersAtTheEdgesGiveTheDocumentedResultAndGoOutWhole)
{
    for (const IntegerMember& member : Members()) {
        for (int value : {INT_MIN, -1, INT_MAX}) {
            // All rows share the same checks below, so a failure could not be told apart without
            // the row's name and value.
            SCOPED_TRACE(std::string(member.name) + " with " + std::to_string(value));
            // A fatal failure inside Reopen leaves only Reopen itself. The macro turns it into an
            // end of this test, so no member is called on a setup that did not come up.
            ASSERT_NO_FATAL_FAILURE(Reopen());
            const int expected = member.expected(value);
            const int result = member.call(*this, value);
            // Rows marked kAnyResult skip just this check; the fail code and the lines are still
            // examined.
            if (expected != kAnyResult) {
                EXPECT_EQ(result, expected);
            }
            EXPECT_EQ(tool.m_uiGpibFailCode, member.failCode);
            // Fetched once, after the call, so that all checks below judge the same lines.
            const std::vector<std::string> received = Received();
            EXPECT_EQ(FirstMalformed(received), "");
            // The continue is needed as well as the check: calling an empty std::function further
            // down would throw std::bad_function_call.
            if (!member.printed) {
                EXPECT_THAT(received, IsEmpty());
                continue;
            }
            const std::string text = member.printed(value);
            // One matching line is enough, since a member may send other lines around the one with
            // the value.
            EXPECT_TRUE(edge_test::AnyLineCarries(received, text)) << "no line carries " << text;
        }
    }
}

// Slots and attempts a host sets: a slot whose group lies outside the reply
// gives no value, and a retry count that is not positive allows no further
// attempt.
TEST_F(Surfaces, SlotsAndRetryCountsAtTheEdgesNeverReadOutsideTheReply)
{
    struct Case {
        int multiSlot;
        int measSlot;
        int expected;
    };
    // The first four rows keep multislot 1 and move the slot, the next three keep slot 1 and move
    // the multislot, and the last two ask for slot 2. With multislot 2 the second group is there
    // to read; with 3 the call must fail.
    const Case cases[] = {
        {1, INT_MIN, 0}, {1, -1, 0}, {1, 0, 0}, {1, INT_MAX, 0}, {INT_MAX, 1, 0},
        {INT_MIN, 1, 1}, {-1, 1, 1}, {2, 2, 1}, {3, 2, 0},
    };
    std::string reply;
    // Field i holds the number i, so a value read back tells which field it came from. The 34
    // fields make two groups of 17.
    for (int i = 0; i < 34; ++i)
        reply += (i ? "," : "") + std::to_string(i);
    // Set once, ahead of the loop; each case that expects a value relies on these answers still
    // standing after its Begin.
    tester->Answer(":MEAS:EGPR:ARR:RFTX:ALL? 10", "0\n").Answer(":CALC:MAV?", reply + "\n");
    for (const Case& c : cases) {
        SCOPED_TRACE("multislot " + std::to_string(c.multiSlot) + ", slot " + std::to_string(c.measSlot));
        Begin();
        driver.m_nMultiSlot = c.multiSlot;
        driver.m_nMeasSlot = c.measSlot;
        // Marks the output as unwritten; the successful cases give 7 or 24, so a stored value
        // cannot be mistaken for it.
        float pvl = 1.0f;
        EXPECT_EQ(driver.Func_GetPvl(&pvl), c.expected);
        // The value sits at index 7 of its group: slot 1 gives 7, slot 2 gives 7 + 17 = 24. The
        // formula is evaluated only for cases that succeed; with slot INT_MIN the subtraction
        // would overflow.
        EXPECT_EQ(pvl, c.expected ? static_cast<float>(7 + 17 * (c.measSlot - 1)) : 1.0f);
    }
    // The last case above left 3 here.
    driver.m_nMultiSlot = 1;
    tester->Answer(":CALC:MAV?", "1,2\n");  // never enough fields
    // A positive count adds that many attempts to the first one, so 2 leads to three queries;
    // INT_MIN, -1 and 0 all lead to exactly one.
    for (int retries : {INT_MIN, -1, 0, 2}) {
        SCOPED_TRACE("retries " + std::to_string(retries));
        Begin();
        driver.m_nRetryCount = retries;
        // Indexed by argument position; d[6] stays unused because the seventh argument is the int
        // pvt.
        double d[19];
        int pvt = 5;
        EXPECT_EQ(driver.Func_RfTxMeasurements(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &pvt, &d[7], &d[8], &d[9],
                                               &d[10], &d[11], &d[12], &d[13], &d[14], &d[15], &d[16], &d[17], &d[18]),
                  0);
        // After failing on every attempt, the member must not have written the caller's variable.
        EXPECT_EQ(pvt, 5);
        const std::vector<std::string> received = Received();
        // Counts lines equal to the whole query, so other lines sent along the way do not matter.
        EXPECT_EQ(std::count(received.begin(), received.end(), ":MEAS:ARR:RFTX:ALL? 10"), retries > 0 ? retries + 1 : 1);
    }
}

}  // namespace
