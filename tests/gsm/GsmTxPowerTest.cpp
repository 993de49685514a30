// Power versus level of a GSM call and the output RF spectrum: the lines of
// the GSM and EGPRS forms, the positions read for slots 1 and 2, and the rule
// that a short switching list still leaves the modulation values written.

#include "GsmTxTest.h"

namespace talvane_test {
namespace {

using testing::ElementsAre;

TEST_F(GsmTx, GsmPvlWritesTheMeasurementAndReadsTheNumberAtTheStartOfTheAverage)
{
    // Three numbers, of which only the leading one may be taken; the rest must neither disturb the
    // parse nor make the reply invalid.
    tester->Answer(":CALC:MAV?", "-12.5,3.0,4.0\n");
    Values values;
    EXPECT_EQ(kGetGsmPvl.call(gsm, values), 1);
    EXPECT_THAT(values, ElementsAre(-12.5));
    EXPECT_THAT(Exchange(), ElementsAre(":MEAS:ARR:RFTX:POW 10", ":CALC:MAV?"));
    // A plain write: the measurement line's reply is not read.
    EXPECT_EQ(Transcript()[1], Sent(":CALC:MAV?"));
}

// Fails one bus call at a time. The first write is the measurement line, and the first read is
// that of the average, since the measurement's own reply is not read. So the two names cover both
// halves of the exchange.
TEST_F(GsmTx, GsmPvlGivesZeroWhenTheMeasurementOrTheAverageFails)
{
    for (const char* function : {"ibwrt", "ibrd"}) {
        SCOPED_TRACE(function);
        ASSERT_NO_FATAL_FAILURE(SetUp());
        tester->Answer(":CALC:MAV?", "-12.5\n");
        // Set after SetUp, so that the failure falls on the member's calls and not on those that
        // open the manager.
        sim::bus::FailNext(function, sim::bus::EABO);
        Values values;
        EXPECT_EQ(kGetGsmPvl.call(gsm, values), 0);
        EXPECT_THAT(values, ElementsAre(kUnset));
    }
}

// One row of the spectrum table: the driver's settings, the lengths of the two replies, and what
// must come back. The lengths sit at or just under the limit of each form, so an off-by-one in a
// length check shows up.
struct OrfsCase {
    instr_SystType_Id type;
    // Matters only in the EGPRS form, where slot 2 reads 23 positions further on: modulation 15
    // becomes 38 and switching 19 becomes 42. The GSM form reads the same positions for slot 2 as
    // for slot 1, and slot 0 fails in the EGPRS form however long the lists are.
    int measSlot;
    int modulationFields;
    int switchingFields;
    int result;
    std::vector<std::string> exchange;
    Values values;  // switching [0..3], then modulation [0..3]
};

const std::vector<std::string> kGsmOrfs = {":MEAS:ARR:RFSP:ACPM:MOD 10", ":CALC:MAV?", ":MEAS:ARR:RFSP:ACPM:TRAN 10",
                                           ":CALC:MMAX?"};
const std::vector<std::string> kEgprsOrfs = {":MEAS:EGPR:ARR:RFSP:ACPM:MOD 10", ":CALC:MAV?",
                                             ":MEAS:EGPR:ARR:RFSP:ACPM:TRAN 10", ":CALC:MMAX?"};
constexpr double U = kUnset;

// The highest position read sets the least length. GSM modulation reads 7, 15, 5 and 17 and needs
// 18 fields; EGPRS modulation reads 15, 7, 16 and 6 and needs 17. Switching reads 16, 10, 19 and 7
// in both forms and needs 20. For EGPRS slot 2 the limits are 40 and 43.
TEST_F(GsmTx, OrfsReadsTheSpectrumPositionsOfItsForm)
{
    // Modulation fields read i + 0.5, switching fields i + 100.5.
    const OrfsCase cases[] = {
        {SYST_GSM_9001800, 1, 18, 20, 1, kGsmOrfs, {116.5, 110.5, 119.5, 107.5, 7.5, 15.5, 5.5, 17.5}},
        {SYST_GSM_9001900, 2, 18, 20, 1, kGsmOrfs, {116.5, 110.5, 119.5, 107.5, 7.5, 15.5, 5.5, 17.5}},
        {SYST_RF_GEN, 1, 18, 20, 1, kGsmOrfs, {116.5, 110.5, 119.5, 107.5, 7.5, 15.5, 5.5, 17.5}},
        {SYST_GPRS_1, 1, 18, 20, 1, kGsmOrfs, {116.5, 110.5, 119.5, 107.5, 7.5, 15.5, 5.5, 17.5}},
        {SYST_GPRS_2, 1, 18, 20, 1, kGsmOrfs, {116.5, 110.5, 119.5, 107.5, 7.5, 15.5, 5.5, 17.5}},
        {SYST_EGPRS_9001800, 1, 17, 20, 1, kEgprsOrfs, {116.5, 110.5, 119.5, 107.5, 15.5, 7.5, 16.5, 6.5}},
        {SYST_EGPRS_9001900, 1, 17, 20, 1, kEgprsOrfs, {116.5, 110.5, 119.5, 107.5, 15.5, 7.5, 16.5, 6.5}},
        {SYST_EGPRS_9001800, 2, 40, 43, 1, kEgprsOrfs, {139.5, 133.5, 142.5, 130.5, 38.5, 30.5, 39.5, 29.5}},
        // Too short: the modulation list is checked first and written before
        // the switching list is checked.
        {SYST_GSM_9001800, 1, 17, 20, 0, kGsmOrfs, {U, U, U, U, U, U, U, U}},
        {SYST_GSM_9001800, 1, 18, 19, 0, kGsmOrfs, {U, U, U, U, 7.5, 15.5, 5.5, 17.5}},
        {SYST_EGPRS_9001800, 1, 16, 20, 0, kEgprsOrfs, {U, U, U, U, U, U, U, U}},
        {SYST_EGPRS_9001800, 1, 17, 19, 0, kEgprsOrfs, {U, U, U, U, 15.5, 7.5, 16.5, 6.5}},
        {SYST_EGPRS_9001800, 2, 39, 43, 0, kEgprsOrfs, {U, U, U, U, U, U, U, U}},
        {SYST_EGPRS_9001800, 2, 40, 42, 0, kEgprsOrfs, {U, U, U, U, 38.5, 30.5, 39.5, 29.5}},
        {SYST_EGPRS_9001800, 0, 40, 43, 0, kEgprsOrfs, {U, U, U, U, U, U, U, U}},
    };
    for (const OrfsCase& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " slot " + std::to_string(c.measSlot) + ", " +
                     std::to_string(c.modulationFields) + "/" + std::to_string(c.switchingFields) + " fields");
        // Overrides every field, so that a value taken from the wrong list is off by 100 and is
        // noticed.
        std::map<int, std::string> switching;
        for (int i = 0; i < c.switchingFields; ++i)
            switching[i] = std::to_string(i + 100) + ".5";
        tester->Answer(":CALC:MAV?", Fields(c.modulationFields)).Answer(":CALC:MMAX?", Fields(c.switchingFields, switching));
        gsm.m_eSystType = c.type;
        gsm.m_nMeasSlot = c.measSlot;
        Forget();
        Values values;
        EXPECT_EQ(kGetOrfs.call(gsm, values), c.result);
        EXPECT_EQ(values, c.values);
        // The whole exchange is expected even in the rows with a short modulation list: both lists
        // are fetched before either length is checked.
        EXPECT_EQ(Exchange(), c.exchange);
    }
}

TEST_F(GsmTx, OrfsStopsAtAFailedLineWithNothingWritten)
{
    // Calls from the start: MOD write, MAV write, wait, read, TRAN write, ...
    for (int call : {1, 4, 5, 8}) {
        SCOPED_TRACE("call " + std::to_string(call) + " fails");
        ASSERT_NO_FATAL_FAILURE(SetUp());
        tester->Answer(":CALC:MAV?", Fields(40)).Answer(":CALC:MMAX?", Fields(40));
        sim::bus::FailCall(call, sim::bus::EABO);
        Values values;
        EXPECT_EQ(kGetOrfs.call(gsm, values), 0);
        EXPECT_EQ(values, Values(8, kUnset));
    }
}

TEST_F(GsmTx, OrfsSetSelectsTheEightSpectrumPositionsAndClearsTheRest)
{
    // Every flag starts out set, so the test sees the member clear the unwanted ones and not
    // merely find them clear.
    for (bool& flag : gsm.m_bOrfsTranSel)
        flag = true;
    for (bool& flag : gsm.m_bOrfsModSel)
        flag = true;
    EXPECT_EQ(gsm.Func_OrfsSet(), 1);
    std::vector<int> switching;
    std::vector<int> modulation;
    for (int i = 0; i < GSMWT4400::kOrfsTranFlags; ++i)
        if (gsm.m_bOrfsTranSel[i])
            switching.push_back(i);
    for (int i = 0; i < GSMWT4400::kOrfsModFlags; ++i)
        if (gsm.m_bOrfsModSel[i])
            modulation.push_back(i);
    // The same four positions that Func_GetOrfs reads from the switching list for slot 1, here in
    // rising order because the loop scans upwards.
    EXPECT_THAT(switching, ElementsAre(7, 10, 16, 19));
    // These match the modulation positions of the EGPRS form for slot 1; the GSM form reads 5 and
    // 17 in place of 6 and 16.
    EXPECT_THAT(modulation, ElementsAre(6, 7, 15, 16));
    EXPECT_THAT(Transcript(), ElementsAre());
}

}  // namespace
}  // namespace talvane_test
