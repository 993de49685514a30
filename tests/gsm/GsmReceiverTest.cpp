// GSMWT4400 receiver measurements on transcripts in virtual time: the bit
// error test with the loop open and closed, its kinds, the split start and
// fetch, the reported level re-reads, and the block error entries.

#include "GsmTest.h"

using gsm_test::CountOf;
using gsm_test::Expected;
using gsm_test::GsmTest;
using gsm_test::kNoError;
using gsm_test::Sends;
using talvane_test::Sent;
using testing::IsEmpty;

namespace {

const char kGsmStatus[] = ":STAT:OPER:SIGN:COND?";
const char kBerLevel[] = ":CONF:GSM:BS:LEVEL -105.0";

TEST_F(GsmTest, FirstBerWithTheLoopOpenSetsLevelClosesLoopAndMeasures)
{
    tester->AnswerInTurn(kGsmStatus, {"4\n", "4\n", "12\n"})
        .Answer(":FETCH:RFRX:RBER:ALL?", "0,0.0125,2000\n");
    float ber = -1.0f;
    EXPECT_EQ(driver->Func_GetGsmBer(&ber), 1);
    EXPECT_FLOAT_EQ(ber, 0.0125f);
    EXPECT_EQ(driver->m_dCellLevel, -105.0);
    EXPECT_EQ(Transcript(), Expected()
                                .Send(kBerLevel)
                                .Ask(kGsmStatus, "4\n")
                                .Send(":CONFIGURE:GSM:BER:LOOP RES")
                                .Send("CONF:GSM:BER:COUNT 2000")
                                .Send(":CALL:LOOP ON")
                                .Ask(kGsmStatus, "4\n")
                                .Sleep(100)
                                .Ask(kGsmStatus, "12\n")
                                .Send(":MEAS:RFRX:RBER:ALL")
                                .Ask(":FETCH:RFRX:RBER:ALL?", "0,0.0125,2000\n", 1024)
                                .Lines());
}

TEST_F(GsmTest, LaterBerSkipsTheLevelAndAClosedLoopSkipsItsSetUp)
{
    tester->Answer(":FETCH:RFRX:RBER:ALL?", "0,0.5\n").Answer(kGsmStatus, "8\n");
    float ber = 0.0f;
    ASSERT_EQ(driver->Func_GetGsmBer(&ber), 1);
    for (const char* status : {"8\n", "9\n", "12\n"}) {
        SCOPED_TRACE(status);
        tester->Answer(kGsmStatus, status);
        driver->Func_SetCp(-50.0f);
        Forget();
        EXPECT_EQ(driver->Func_GetGsmBer(&ber), 1);
        EXPECT_EQ(Writes(), Sends({kGsmStatus, ":MEAS:RFRX:RBER:ALL", ":FETCH:RFRX:RBER:ALL?"}));
        EXPECT_FLOAT_EQ(ber, 0.5f);
    }
}

TEST_F(GsmTest, BerKindAndLoopFollowTheBerType)
{
    struct Case {
        int berType;
        const char* loopLine;
        const char* kind;
    };
    const Case cases[] = {
        {0, ":CONFIGURE:GSM:BER:LOOP NONR", "BER:ALL"},
        {1, ":CONFIGURE:GSM:BER:LOOP RES", "RBER:ALL"},
        {2, ":CONFIGURE:GSM:BER:LOOP FAST", "FBER"},
        {7, ":CONFIGURE:GSM:BER:LOOP FAST", "FBER"},
        {-1, ":CONFIGURE:GSM:BER:LOOP FAST", "FBER"},
    };
    driver->m_dCellLevel = -105.0;
    driver->m_nBerCount = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        driver->m_nBerType = c.berType;
        const std::string fetch = std::string(":FETCH:RFRX:") + c.kind + "?";
        tester->AnswerInTurn(kGsmStatus, {"0\n", "8\n"}).Answer(fetch, "1,2\n");
        Forget();
        float ber = 0.0f;
        EXPECT_EQ(driver->Func_GetGsmBer(&ber), 1);
        EXPECT_EQ(Writes(), Sends({kGsmStatus, c.loopLine, "CONF:GSM:BER:COUNT 500", ":CALL:LOOP ON", kGsmStatus,
                                   std::string(":MEAS:RFRX:") + c.kind, fetch}));
    }
}

TEST_F(GsmTest, BerLoopWaitGivesUpAfterAHundredPolls)
{
    tester->Answer(kGsmStatus, "4\n");
    float ber = 3.0f;
    EXPECT_EQ(driver->Func_GetGsmBer(&ber), 0);
    EXPECT_EQ(Steps(), Expected()
                           .Send(kBerLevel)
                           .Send(kGsmStatus)
                           .Send(":CONFIGURE:GSM:BER:LOOP RES")
                           .Send("CONF:GSM:BER:COUNT 2000")
                           .Send(":CALL:LOOP ON")
                           .Send(kGsmStatus)
                           .Repeat(99, [](Expected& e) { e.Sleep(100).Send(kGsmStatus); })
                           .Steps());
    EXPECT_EQ(ber, 3.0f);
}

TEST_F(GsmTest, BerStopsAtTheFirstFailedStep)
{
    struct Case {
        const char* name;
        int failingCall;  // driver call that fails, counted from 1
        std::vector<std::string> written;
        double cellLevel;
    };
    // Calls: 1 level ibwrt; 2-4 status query; 5 loop; 6 count; 7 loop on;
    // 8-10 status; 11 measure; 12-14 fetch.
    const Case cases[] = {
        {"level line", 1, {kBerLevel}, -60.0},
        {"first status", 4, {kBerLevel, kGsmStatus}, -105.0},
        {"loop line", 5, {kBerLevel, kGsmStatus, ":CONFIGURE:GSM:BER:LOOP RES"}, -105.0},
        {"count line", 6, {kBerLevel, kGsmStatus, ":CONFIGURE:GSM:BER:LOOP RES", "CONF:GSM:BER:COUNT 2000"}, -105.0},
        {"polled status", 10,
         {kBerLevel, kGsmStatus, ":CONFIGURE:GSM:BER:LOOP RES", "CONF:GSM:BER:COUNT 2000", ":CALL:LOOP ON", kGsmStatus},
         -105.0},
        {"measure line", 11,
         {kBerLevel, kGsmStatus, ":CONFIGURE:GSM:BER:LOOP RES", "CONF:GSM:BER:COUNT 2000", ":CALL:LOOP ON", kGsmStatus,
          ":MEAS:RFRX:RBER:ALL"},
         -105.0},
        {"fetch", 14,
         {kBerLevel, kGsmStatus, ":CONFIGURE:GSM:BER:LOOP RES", "CONF:GSM:BER:COUNT 2000", ":CALL:LOOP ON", kGsmStatus,
          ":MEAS:RFRX:RBER:ALL", ":FETCH:RFRX:RBER:ALL?"},
         -105.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(driver->Func_Connect(0), 1);
        tester = sim::bus::AttachScripted(4);  // no reply left over from the row before
        tester->AnswerInTurn(kGsmStatus, {"0\n", "8\n"}).Answer(":FETCH:RFRX:RBER:ALL?", "0,0.25\n");
        driver->m_dCellLevel = -60.0;
        Forget();
        sim::bus::FailCall(c.failingCall, sim::bus::EABO);
        float ber = 3.0f;
        EXPECT_EQ(driver->Func_GetGsmBer(&ber), 0);
        EXPECT_EQ(Writes(), Sends(c.written));
        EXPECT_EQ(ber, 3.0f);
        EXPECT_EQ(driver->m_dCellLevel, c.cellLevel);
    }
}

TEST_F(GsmTest, BerReplyWithoutASecondFieldLeavesTheRatioUntouched)
{
    tester->Answer(kGsmStatus, "8\n").AnswerInTurn(":FETCH:RFRX:RBER:ALL?", {"0.5\n", "\n", "0.5,\n", "0.5,0.75\n"});
    float ber = 3.0f;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(driver->Func_GetGsmBer(&ber), 0);
        EXPECT_EQ(ber, 3.0f);
    }
    EXPECT_EQ(driver->Func_GetGsmBer(&ber), 1);
    EXPECT_FLOAT_EQ(ber, 0.75f);
}

TEST_F(GsmTest, BerStartWaitsForExactlyEightThenMeasures)
{
    tester->AnswerInTurn(kGsmStatus, {"9\n", "12\n", "8\n"}).Answer(":SYST:ERR?", kNoError);
    EXPECT_EQ(driver->Func_InitBerMeasure(), 1);
    EXPECT_EQ(Transcript(), Expected()
                                .Send("CONFIGURE:GSM:BER:LOOP NONR")
                                .Send("CONF:GSM:BER:COUNT 10000")
                                .Send(":CALL:LOOP ON")
                                .Ask(kGsmStatus, "9\n")
                                .Ask(kGsmStatus, "12\n")
                                .Ask(kGsmStatus, "8\n")
                                .Sleep(200)
                                .Ask(":SYST:ERR?", kNoError)
                                .Send(":MEAS:RFRX:BER:ALL")
                                .Lines());
}

TEST_F(GsmTest, BerStartSendsItsSetUpAgainAfterTenQueriesAndGivesUpAfterFiveRounds)
{
    tester->Answer(kGsmStatus, "9\n");
    EXPECT_EQ(driver->Func_InitBerMeasure(), 0);
    EXPECT_EQ(Steps(), Expected()
                           .Repeat(5,
                                   [](Expected& e) {
                                       e.Send("CONFIGURE:GSM:BER:LOOP NONR")
                                           .Send("CONF:GSM:BER:COUNT 10000")
                                           .Send(":CALL:LOOP ON")
                                           .Repeat(10, [](Expected& q) { q.Send(kGsmStatus); });
                                   })
                           .Steps());

    std::vector<std::string> statuses(10, "0\n");
    statuses.push_back("8\n");
    tester->AnswerInTurn(kGsmStatus, statuses).Answer(":SYST:ERR?", kNoError);
    Forget();
    EXPECT_EQ(driver->Func_InitBerMeasure(), 1);
    EXPECT_EQ(CountOf(Transcript(), Sent(":CALL:LOOP ON")), 2);
    EXPECT_EQ(CountOf(Transcript(), Sent(kGsmStatus)), 11);
}

TEST_F(GsmTest, BerFetchReturnsTheFirstFieldAndDrains)
{
    tester->Answer(":FETCH:RFRX:BER:ALL?", "0.0375,0.5,10000\n").Answer(":SYST:ERR?", kNoError);
    float ber = 0.0f;
    EXPECT_EQ(driver->Func_FetchBerValue(&ber), 1);
    EXPECT_FLOAT_EQ(ber, 0.0375f);
    EXPECT_EQ(Transcript(), Expected()
                                .Ask(":FETCH:RFRX:BER:ALL?", "0.0375,0.5,10000\n", 1024)
                                .Ask(":SYST:ERR?", kNoError, 1024)
                                .Lines());
}

TEST_F(GsmTest, BerFetchWithoutAFieldLeavesTheRatioUntouched)
{
    tester->Answer(":SYST:ERR?", kNoError);
    float ber = 3.0f;
    EXPECT_EQ(driver->Func_FetchBerValue(&ber), 0);  // unanswered
    EXPECT_EQ(ber, 3.0f);
    tester->Answer(":FETCH:RFRX:BER:ALL?", "\n");
    EXPECT_EQ(driver->Func_FetchBerValue(&ber), 0);
    EXPECT_EQ(ber, 3.0f);
    tester->Answer(":FETCH:RFRX:BER:ALL?", ",0.5\n");  // an empty first field reads 0
    EXPECT_EQ(driver->Func_FetchBerValue(&ber), 1);
    EXPECT_EQ(ber, 0.0f);
}

TEST_F(GsmTest, ReportedLevelIsReadAgainWhileAboveTwoUpToSixTimes)
{
    struct Case {
        std::vector<std::string> replies;
        float level;
        int queries;
    };
    const Case cases[] = {
        {{"6\n"}, 1.0f, 1},
        {{"7\n"}, 2.0f, 1},
        {{"30\n"}, 25.0f, 6},
        {{"30\n", "12\n", "6.5\n"}, 1.5f, 3},
        {{"  -3,1\n"}, -8.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replies.front());
        tester->AnswerInTurn(":CALL:MSIN:RXL?", c.replies);
        Forget();
        float level = 99.0f;
        EXPECT_EQ(driver->Func_GetGsmRxReport(&level), 1);
        EXPECT_FLOAT_EQ(level, c.level);
        EXPECT_EQ(Steps(), Expected().Repeat(c.queries, [](Expected& e) { e.Send(":CALL:MSIN:RXL?"); }).Steps());
        EXPECT_EQ(Transcript()[2].rfind("ibrd 1 1024 ", 0), 0u);
    }
}

TEST_F(GsmTest, ReportedLevelQueryThatFailsKeepsTheLastLevel)
{
    float level = 99.0f;
    EXPECT_EQ(driver->Func_GetGsmRxReport(&level), 0);
    EXPECT_EQ(level, 99.0f);
    int query = 0;
    Respond([&query](const std::string& message, std::string& reply) {
        reply = "30\n";
        return message == ":CALL:MSIN:RXL?" && ++query < 3;
    });
    EXPECT_EQ(driver->Func_GetGsmRxReport(&level), 0);
    EXPECT_FLOAT_EQ(level, 25.0f);
}

TEST_F(GsmTest, BlockErrorEntriesMeasureNothing)
{
    float bler = 3.0f;
    EXPECT_EQ(driver->Func_BlerSet(), 0);
    EXPECT_EQ(driver->Func_BlerCnd(), 0);
    EXPECT_EQ(driver->Func_GetBler(&bler), 0);
    EXPECT_EQ(bler, 3.0f);
    EXPECT_THAT(Transcript(), IsEmpty());
}

}  // namespace
