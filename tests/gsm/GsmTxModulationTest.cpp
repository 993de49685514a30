// The set-up members and the counts they change, the connection check of
// Func_GetGSMTx_All, and the sequence of Func_GetEDGE_TxAll: its fixed count,
// its two bounded error-queue drains and its fetch time-out.

#include "GsmTxTest.h"

#include <algorithm>

namespace talvane_test {
namespace {

using testing::ElementsAre;

// The count of 20 is part of the line itself. Func_EmaSet raises the count of the other EGPRS
// readers to 30 but leaves this one alone, so the tests can use one constant before and after it.
const char kEdgeTxAllMeasure[] = ":MEAS:EGPR:ARR:RFTX:ALL? 20";
// The reply that ends an error-queue drain. In a scripted sequence, its place decides how many
// queries a drain takes.
const char kNoError[] = "0,\"No error\"\n";

// Matches whole lines only, so the count at the end must agree too: a line ending in 10 is not
// found when 30 is asked for, and a failed write, which carries an error suffix, is not found
// either.
bool Holds(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Each row reads once with the starting count, calls the set-up member, then reads again. Rows
// whose before and after lines are equal prove independence: Func_PvtSet, for example, moves the
// GSM count to 30 while Func_GetEma still asks for 10.
TEST_F(GsmTx, SetUpMembersChangeTheCountsOfTheMembersThatShareThem)
{
    struct Case {
        const char* setUp;
        int (GSMWT4400::*member)();
        const TxMember& reader;
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"Func_EmaSet", &GSMWT4400::Func_EmaSet, kGetEma, {":MEAS:EGPR:ARR:RFTX:ALL? 10"},
         {":MEAS:EGPR:ARR:RFTX:ALL? 30"}},
        {"Func_EmaSet", &GSMWT4400::Func_EmaSet, kGetPvt, {":MEAS:EGPR:ARR:RFTX:ALL? 10"},
         {":MEAS:EGPR:ARR:RFTX:ALL? 30"}},
        {"Func_EmaSet", &GSMWT4400::Func_EmaSet, kGetPvl, {":MEAS:EGPR:ARR:RFTX:ALL? 10"},
         {":MEAS:EGPR:ARR:RFTX:ALL? 30"}},
        {"Func_EmaSet", &GSMWT4400::Func_EmaSet, kEdgeRfTxMeasurements,
         {":MEAS:EGPR:ARR:RFTX:ALL? 10"}, {":MEAS:EGPR:ARR:RFTX:ALL? 30"}},
        {"Func_EmaSet", &GSMWT4400::Func_EmaSet, kGetEdgeTxAll, {kEdgeTxAllMeasure},
         {kEdgeTxAllMeasure}},
        {"Func_PvtSet", &GSMWT4400::Func_PvtSet, kGetPhaseFerq, {":MEAS:ARR:RFTX:ALL? 10"},
         {":MEAS:ARR:RFTX:ALL? 30"}},
        {"Func_PvtSet", &GSMWT4400::Func_PvtSet, kGetGsmTxAll, {":MEAS:ARR:RFTX:ALL? 10"},
         {":MEAS:ARR:RFTX:ALL? 30"}},
        {"Func_PvtSet", &GSMWT4400::Func_PvtSet, kGetGsmPvt, {":MEAS:ARR:RFTX:ALL? 10"},
         {":MEAS:ARR:RFTX:ALL? 30"}},
        {"Func_PvtSet", &GSMWT4400::Func_PvtSet, kRfTxMeasurements, {":MEAS:ARR:RFTX:ALL? 10"},
         {":MEAS:ARR:RFTX:ALL? 30"}},
        {"Func_PvtSet", &GSMWT4400::Func_PvtSet, kGetEma, {":MEAS:EGPR:ARR:RFTX:ALL? 10"},
         {":MEAS:EGPR:ARR:RFTX:ALL? 10"}},
        {"Func_PvlSet", &GSMWT4400::Func_PvlSet, kGetGsmPvl, {":MEAS:ARR:RFTX:POW 10"},
         {":MEAS:ARR:RFTX:POW 20"}},
        {"Func_PvlSet", &GSMWT4400::Func_PvlSet, kGetPvl, {":MEAS:EGPR:ARR:RFTX:ALL? 10"},
         {":MEAS:EGPR:ARR:RFTX:ALL? 10"}},
        {"Func_OrfsSet", &GSMWT4400::Func_OrfsSet, kGetOrfs,
         {":MEAS:EGPR:ARR:RFSP:ACPM:MOD 10", ":MEAS:EGPR:ARR:RFSP:ACPM:TRAN 10"},
         {":MEAS:EGPR:ARR:RFSP:ACPM:MOD 20", ":MEAS:EGPR:ARR:RFSP:ACPM:TRAN 10"}},
    };
    // Twenty fields cover the 19 of a GSM run and the 20 of a switching list. The readers' results
    // are not checked here, only the lines they send.
    tester->Answer(":CALC:MAV?", Fields(20)).Answer(":CALC:MMAX?", Fields(20));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setUp) + " then " + c.reader.name);
        // A new driver for each row, because a raised count stays with its object and would spoil
        // the next row's before lines.
        GSMWT4400 driver(&manager);
        Values values;
        Forget();
        c.reader.call(driver, values);
        for (const std::string& line : c.before)
            EXPECT_TRUE(Holds(Exchange(), line)) << line;
        // Without this, the lines of the first reading would still be in the transcript. Rows with
        // equal before and after lines would then pass whatever the second reading sent, and the
        // empty-transcript check below would fail.
        Forget();
        EXPECT_EQ((driver.*c.member)(), 1);
        EXPECT_THAT(Transcript(), ElementsAre());  // set-up sends nothing
        c.reader.call(driver, values);
        for (const std::string& line : c.after)
            EXPECT_TRUE(Holds(Exchange(), line)) << line;
    }
}

TEST_F(GsmTx, SetUpMembersSetTheirCountsForTheRestOfTheObjectsLife)
{
    GSMWT4400 driver(&manager);
    driver.Func_EmaSet();
    driver.Func_PvtSet();
    driver.Func_PvlSet();
    driver.Func_OrfsSet();
    // The second call tells setting from adding: a member that added 20 to the starting 10 would
    // reach 50 here instead of 30.
    driver.Func_EmaSet();
    EXPECT_EQ(driver.m_nEdgeTxCount, 30);
    EXPECT_EQ(driver.m_nGsmTxCount, 30);
    EXPECT_EQ(driver.m_nPvtCount, 30);
    EXPECT_EQ(driver.m_nPvlCount, 20);
    EXPECT_EQ(driver.m_nOrfsModCount, 20);
    // Func_OrfsSet raises only the modulation count; the switching count keeps its starting value
    // of 10.
    EXPECT_EQ(driver.m_nOrfsTranCount, 10);
}

TEST_F(GsmTx, GsmTxAllEndsWithoutTheAverageWhenTheCallIsIdle)
{
    // The average is scripted although it must not be fetched, so its absence from the exchange is
    // the member's own decision and not the result of a silent tester.
    Measures(":MEAS:ARR:RFTX:ALL? 10", Fields(19));
    tester->Answer(":SYST:ERR?", "-1,\"IDLE mode\"\n");
    Values values;
    EXPECT_EQ(kGetGsmTxAll.call(gsm, values), 0);
    EXPECT_EQ(values, Values(4, kUnset));
    EXPECT_THAT(Exchange(), ElementsAre(":MEAS:ARR:RFTX:ALL? 10", ":SYST:ERR?"));
}

TEST_F(GsmTx, GsmTxAllEndsWithoutTheAverageWhenTheErrorQueueNeverEmpties)
{
    // No "No error" within the drain's 32 queries: the call cannot be shown
    // to be up, so the average is never asked for.
    Measures(":MEAS:ARR:RFTX:ALL? 10", Fields(19));
    // This reply is neither the idle report nor an empty queue, so the drain can end only at its
    // bound.
    tester->Answer(":SYST:ERR?", "-350,\"Queue overflow\"\n");
    Values values;
    EXPECT_EQ(kGetGsmTxAll.call(gsm, values), 0);
    EXPECT_EQ(values, Values(4, kUnset));
    const std::vector<std::string> exchange = Exchange();
    EXPECT_EQ(std::count(exchange.begin(), exchange.end(), ":SYST:ERR?"), 32);
    EXPECT_FALSE(Holds(exchange, ":CALC:MAV?"));
}

TEST_F(GsmTx, EdgeTxAllWaitsDrainsMeasuresTwentyAndDrainsAgain)
{
    Measures(kEdgeTxAllMeasure, Fields(17));
    // The four replies split into two pairs, one for each drain: an error, then the empty queue. A
    // drain that stopped at its first reply would leave a pair half used and change the exchange
    // below.
    tester->AnswerInTurn(":SYST:ERR?", {"-113,\"Undefined header\"\n", kNoError, "-222,\"Out of range\"\n", kNoError});
    // Raises the shared EGPRS count to 30, which must not reach the fixed 20 of this member.
    gsm.Func_EmaSet();
    Values values;
    EXPECT_EQ(kGetEdgeTxAll.call(gsm, values), 1);
    // Field i reads i + 0.5, so the values name their positions: 7 for the second out-parameter,
    // then 0, 1, 2, 4 and 3. The last two are deliberately in that order.
    EXPECT_THAT(values, ElementsAre(1, 7.5, 0.5, 1.5, 2.5, 4.5, 3.5));
    EXPECT_THAT(Exchange(), ElementsAre("*OPC?", ":SYST:ERR?", ":SYST:ERR?", "sleep 200", kEdgeTxAllMeasure,
                                        ":CALC:MAV?", ":SYST:ERR?", ":SYST:ERR?"));
    // The measurement reply is read into the larger buffer.
    EXPECT_TRUE(Holds(Transcript(), Read(2048, "0\n")));
}

TEST_F(GsmTx, EdgeTxAllReportsAFetchTimeoutAnywhereInTheMeasurementReply)
{
    for (const char* reply : {"-230,\"FETCH Timeout\"\n", "FETCH Timeout\n", "FETCH Timeout,1,2\n"}) {
        SCOPED_TRACE(sim::bus::Quote(reply));
        Forget();
        // The average is complete and ready, so the 9999 values can come only from the time-out
        // text in the measurement reply.
        tester->Answer(kEdgeTxAllMeasure, reply).Answer(":CALC:MAV?", Fields(17));
        Values values;
        EXPECT_EQ(kGetEdgeTxAll.call(gsm, values), 0);
        // A time-out writes its own marks into every out-parameter, unlike the other failures,
        // which leave them at kUnset. The member also stops there: no average and no second drain
        // follow.
        EXPECT_THAT(values, ElementsAre(9999, -9999.0, -9999.0, -9999.0, -9999.0, -9999.0, -9999.0));
        EXPECT_THAT(Exchange(), ElementsAre("*OPC?", ":SYST:ERR?", "sleep 200", kEdgeTxAllMeasure));
    }
}

TEST_F(GsmTx, EdgeTxAllGivesZeroWhenADrainReachesItsBound)
{
    struct Case {
        const char* name;
        std::vector<std::string> errorReplies;
        bool measured;
        bool tester;
    };
    // Forty replies are more than the 32 queries of one drain, so the bound ends it and not the
    // script.
    const std::vector<std::string> overflow(40, "-350,\"Queue overflow\"\n");
    // One empty-queue reply lets the first drain finish after a single query; the overflows that
    // follow belong to the second drain.
    std::vector<std::string> secondOverflows = {kNoError};
    secondOverflows.insert(secondOverflows.end(), overflow.begin(), overflow.end());
    const Case cases[] = {
        {"first drain never empties", overflow, false, true},
        {"second drain never empties", secondOverflows, true, true},
        {"queries fail three in a row", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a new tester for each case, since the last one may have half-used replies or be
        // detached. The macro is needed because a fatal failure inside SetUp leaves only SetUp.
        ASSERT_NO_FATAL_FAILURE(SetUp());
        Measures(kEdgeTxAllMeasure, Fields(17));
        tester->AnswerInTurn(":SYST:ERR?", c.errorReplies);
        if (!c.tester)
            sim::bus::Detach(4);
        Values values;
        EXPECT_EQ(kGetEdgeTxAll.call(gsm, values), 0);
        // Holds for the second drain too: the average has been read by then, but nothing is
        // written until that drain has ended well.
        EXPECT_EQ(values, Values(7, kUnset));
        const auto lines = Exchange();
        // Compares only the start of each line, because a failed write has its error appended and
        // would not equal the bare query.
        const auto queries = std::count_if(lines.begin(), lines.end(),
                                           [](const std::string& line) { return line.rfind(":SYST:ERR?", 0) == 0; });
        // 32 queries when the first drain runs to its bound, 1 + 32 = 33 when the second does, and
        // 3 when the queries themselves fail.
        EXPECT_EQ(queries, c.tester ? (c.measured ? 33 : 32) : 3);
        EXPECT_EQ(Holds(lines, ":CALC:MAV?"), c.measured);
    }
}


// Out-parameters that point to the same variable show the order of the
// writes: the one written last stays.
TEST_F(GsmTx, OutParametersAreWrittenInTheirStatedOrder)
{
    Measures(":MEAS:EGPR:ARR:RFTX:ALL? 10", Fields(17));
    Measures(kEdgeTxAllMeasure, Fields(17));
    // The overridden positions are the ones read for switching; each holds 100 more than its plain
    // value, so the two lists cannot be confused.
    tester->Answer(":CALC:MMAX?", Fields(20, {{16, "116.5"}, {10, "110.5"}, {19, "119.5"}, {7, "107.5"}}));
    float shared = 0.0f;
    float other[5] = {};
    int pvt = 0;
    // Func_GetEma: the fourth (position 4) before the fifth (position 3).
    ASSERT_EQ(gsm.Func_GetEma(&other[0], &other[1], &other[2], &shared, &shared), 1);
    EXPECT_EQ(shared, 3.5f);
    // Func_GetEDGE_TxAll: the EMA values first, the power-versus-level value last.
    ASSERT_EQ(gsm.Func_GetEDGE_TxAll(&pvt, &shared, &shared, &other[1], &other[2], &other[3], &other[4]), 1);
    // The third argument also points here and receives field 0, so the opposite order would leave
    // 0.5.
    EXPECT_EQ(shared, 7.5f);
    // Func_GetOrfs: modulation (averaged) before switching (maximum).
    float spectrum[4] = {};
    // Replaces the 17-field average used above: the GSM form of the spectrum reads up to position
    // 17 and so needs 18 fields.
    tester->Answer(":CALC:MAV?", Fields(20));
    gsm.m_eSystType = SYST_GSM_9001800;
    ASSERT_EQ(gsm.Func_GetOrfs(spectrum, spectrum), 1);
    // These are the switching values; had modulation been written last, the array would hold 7.5,
    // 15.5, 5.5 and 17.5.
    EXPECT_THAT(spectrum, ElementsAre(116.5f, 110.5f, 119.5f, 107.5f));
}

}  // namespace
}  // namespace talvane_test
