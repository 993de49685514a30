// GSMWT4400 call control on transcripts in virtual time: the status polls
// with their counts, waits and accepted values, the error-queue drain between
// them, handover in both directions, release and detach.

#include "GsmTest.h"

#include <talvane/Hooks.h>

#include <cstring>
#include <map>

using gsm_test::CountOf;
using gsm_test::Expected;
using gsm_test::GsmTest;
using gsm_test::kNoError;
using gsm_test::Sends;
using talvane_test::Sent;
using testing::ElementsAreArray;

namespace {

// Runs the driver's status polls against a scripted tester and compares the recorded bus traffic
// and pauses with an expected list built step by step. A test sets the replies, calls one driver
// member, then checks its result and either the full transcript, the steps without their replies,
// or just the writes. Forget comes before a second run in the same test so that the first run's
// lines do not count. Many polls send their query once before the repeats, so an expected count is
// the first query plus the repeated ones.
const char kGsmStatus[] = ":STAT:OPER:SIGN:COND?";
// The EGPR queries differ only in their first character: a colon, nothing or a blank. Responders
// and counts compare the whole text, so the spelling decides which poll is answered: this one
// belongs to Func_PdataStop and Func_EDGE_Detach, the next one to the transfer polls, and the one
// with the blank to Func_CheckEDGECondition.
const char kEgprsStatus[] = ":STAT:OPER:SIGN:EGPR:COND?";
const char kTransferStatus[] = "STAT:OPER:SIGN:EGPR:COND?";
const char kAttachStatus[] = "STAT:OPER:SIGN:EGPRS:COND?";
const char kRunningStatus[] = " STAT:OPER:SIGN:EGPR:COND?";
const char kError[] = "-113,\"Undefined header\"\n";

// A drain that finds the queue empty at once.
void Drain(Expected& e, long count = 400) { e.Ask(":SYST:ERR?", kNoError, count); }

// The attach request is two lines with no pause between them. Func_CkAtt sends the pair at its
// start and again during its passes, so both uses share this helper.
void AttachLines(Expected& e) { e.Send(":CONF:GSM:BS:LAI:LAC 1").Send("CONF:EGPR:BS:ATT ON"); }

// ---- the error-queue drain ---------------------------------------------------

TEST_F(GsmTest, DrainReadsTheErrorQueueUntilNoErrorWithoutPause)
{
    // Replies are given in order and the last one then repeats. The drain takes three queries
    // here, and the second drain below still finds "No error" at its first query.
    tester->AnswerInTurn(":SYST:ERR?", {kError, kError, kNoError});
    char buffer[400] = {};
    EXPECT_TRUE(driver->DrainErrorQueue(buffer));
    EXPECT_EQ(Transcript(), Expected().Ask(":SYST:ERR?", kError).Ask(":SYST:ERR?", kError).Ask(":SYST:ERR?", kNoError).Lines());
    Forget();
    char large[1024] = {};
    // The size argument sets the byte count of the read. Without it the drain asks for 400 bytes,
    // so a caller's buffer must hold at least that many.
    EXPECT_TRUE(driver->DrainErrorQueue(large, 1024));
    EXPECT_EQ(Transcript(), Expected().Ask(":SYST:ERR?", kNoError, 1024).Lines());
}

TEST_F(GsmTest, DrainEndsAfterThirtyTwoQueriesOrThreeFailuresInARow)
{
    // The error never gives way to "No error", so only the limit of 32 queries ends the drain, and
    // the result is false although each query was answered.
    tester->Answer(":SYST:ERR?", kError);
    char buffer[400] = {};
    EXPECT_FALSE(driver->DrainErrorQueue(buffer));
    EXPECT_EQ(Steps(), Expected().Repeat(32, [](Expected& e) { e.Send(":SYST:ERR?"); }).Steps());

    // Answered, two silent, answered, three silent: the answered one resets the count.
    int query = 0;
    Respond([&query](const std::string& message, std::string& reply) {
        if (message != ":SYST:ERR?")
            return false;
        ++query;
        reply = kError;
        // Queries 1 and 4 are answered. Failures 2 and 3 are followed by an answer, which sets the
        // count back to zero; failures 5, 6 and 7 then reach three in a row, so the drain stops at
        // 7 queries rather than at 4.
        return query == 1 || query == 4;
    });
    Forget();
    EXPECT_FALSE(driver->DrainErrorQueue(buffer));
    EXPECT_EQ(CountOf(Transcript(), Sent(":SYST:ERR?")), 7);
}

TEST_F(GsmTest, ConnectionCheckGoesOnPastTwoUnansweredQueriesInARow)
{
    // Two unanswered, an error, two unanswered, the empty queue: never three
    // unanswered in a row, so the check reaches "No error".
    const std::vector<std::string> replies = {"", "", kError, "", "", kNoError};
    std::size_t query = 0;
    Respond([&](const std::string& message, std::string& reply) {
        if (message != ":SYST:ERR?" || query >= replies.size())
            return false;
        reply = replies[query++];
        // An empty entry makes the responder return false, so that query goes unanswered. The
        // index still moves on, so all six entries are used: four failures in total, but at most
        // two in a row.
        return !reply.empty();
    });
    Forget();
    EXPECT_EQ(driver->Func_CheckConnStatus(), 1);
    EXPECT_EQ(CountOf(Transcript(), Sent(":SYST:ERR?")), 6);
}

TEST_F(GsmTest, DrainDoesNotTakeAFailedQuerysStaleTextForAnEmptyQueue)
{
    // The buffer already holds the text that would end the drain. The first write fails, so a
    // drain that looked at the buffer without checking the call would stop after one query. The
    // expected two writes are the failed one and the repeat that is really answered.
    char buffer[400] = "0,\"No error\"";
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    tester->Answer(":SYST:ERR?", kNoError);
    EXPECT_TRUE(driver->DrainErrorQueue(buffer));
    EXPECT_EQ(CountOf(Writes(), Sent(":SYST:ERR?")), 2);
}

// ---- waiting for the GSM call ------------------------------------------------

TEST_F(GsmTest, GsmConnectAcceptsAnyStatusWithBitValueFour)
{
    // In binary the values are 100, 1100 and 101: the bit of value 4 is set in each, whatever the
    // other bits say. A comparison with exactly 4 would refuse 12 and 5.
    for (const char* status : {"4\n", "12\n", "5\n"}) {
        SCOPED_TRACE(status);
        tester->Answer(kGsmStatus, status);
        Forget();
        EXPECT_EQ(driver->Func_GSM_Connect(), 1);
        EXPECT_EQ(Transcript(), Expected().Wait(500).Ask(kGsmStatus, status).Lines());
    }
}

TEST_F(GsmTest, GsmConnectGivesUpAfterElevenQueries)
{
    // Status 3 is binary 011, so the bit of value 4 is clear. Each of the 11 queries has a 500 ms
    // wait before it, which makes 5.5 s before the member gives up.
    tester->Answer(kGsmStatus, "3\n");
    EXPECT_EQ(driver->Func_GSM_Connect(), 0);
    EXPECT_EQ(Steps(), Expected()
                           .Wait(500)
                           .Send(kGsmStatus)
                           .Repeat(10, [](Expected& e) { e.Wait(500).Send(kGsmStatus); })
                           .Steps());
}

TEST_F(GsmTest, GsmConnectWithAFailedStatusQueryReturnsZero)
{
    // An unanswered query ends the wait at once. It is not treated as a status that has yet to
    // change, so there is no second query.
    EXPECT_EQ(driver->Func_GSM_Connect(), 0);  // the tester does not answer
    EXPECT_EQ(Transcript(), Expected().Wait(500).Unanswered(kGsmStatus).Lines());

    int query = 0;
    Respond([&query](const std::string& message, std::string& reply) {
        reply = "0\n";
        // The count rises only for the GSM status query, because the text is compared first.
        // Queries 1 and 2 get status 0 and polling goes on; query 3 is unanswered and ends it.
        return message == kGsmStatus && ++query < 3;
    });
    Forget();
    EXPECT_EQ(driver->Func_GSM_Connect(), 0);
    EXPECT_EQ(CountOf(Transcript(), Sent(kGsmStatus)), 3);
}

// ---- attach ------------------------------------------------------------------------

TEST_F(GsmTest, AttachAtOnceSetsOneSlotUpAndDown)
{
    tester->Answer(kAttachStatus, "1\n").Answer(":SYST:ERR?", kNoError).Answer("*OPC?", "1\n");
    // Three slots are preset to show that the attach sends the value 1 in both slot lines
    // regardless of this member, and leaves the member as it was.
    driver->m_nMultiSlot = 3;
    EXPECT_EQ(driver->Func_CkAtt(), 1);
    Expected e;
    AttachLines(e);
    e.Wait(1000).Ask(kAttachStatus, "1\n");
    Drain(e);
    e.Wait(100).Send("CONF:EGPR:MSTA:MSL 1").Ask("*OPC?", "1\n");
    Drain(e);
    // Both slot lines are followed by *OPC? and a drain, but only the second has a pause, of 500
    // ms, between the two.
    e.Send(":CONF:EGPR:BS:MSL 1").Ask("*OPC?", "1\n").Sleep(500);
    Drain(e);
    EXPECT_EQ(Transcript(), e.Lines());
    EXPECT_EQ(driver->m_nMultiSlot, 3);
}

TEST_F(GsmTest, AttachRepeatsItsRequestEveryTenPassesAndAfterEachDetachedStatus)
{
    struct Case {
        const char* status;
        // True for the detached status 0, where the request is repeated after the drain of each
        // pass. Status 2 is neither attached nor detached, so it gets only the repeat on every
        // tenth pass.
        bool everyPass;
    };
    for (const Case& c : {Case{"2\n", false}, Case{"0\n", true}}) {
        SCOPED_TRACE(c.status);
        tester->Answer(kAttachStatus, c.status).Answer(":SYST:ERR?", kNoError);
        Forget();
        EXPECT_EQ(driver->Func_CkAtt(), 0);
        Expected e;
        AttachLines(e);
        e.Wait(1000).Send(kAttachStatus);
        // One query before the loop and one in each of the 39 passes make 40. With the queue empty
        // at once, status 2 takes 40 x 1000 ms = 40 s, and status 0 adds 39 x 100 ms for 43.9 s.
        // On a tenth pass with status 0 the request goes out twice, before and after the drain.
        e.RepeatNumbered(39, [&c](Expected& p, int pass) {
            if (pass % 10 == 0)
                AttachLines(p);
            p.Send(":SYST:ERR?");
            if (c.everyPass) {
                AttachLines(p);
                p.Wait(100);
            }
            p.Wait(1000).Send(kAttachStatus);
        });
        EXPECT_EQ(Steps(), e.Steps());
        EXPECT_EQ(CountOf(Transcript(), Sent(kAttachStatus)), 40);
    }
}

TEST_F(GsmTest, AttachEndsWithZeroWhenAStatusQueryFails)
{
    int query = 0;
    Respond([&query](const std::string& message, std::string& reply) {
        reply = message == ":SYST:ERR?" ? kNoError : "2\n";
        // The error queue is answered throughout, so the zero can come only from the third status
        // query. The slot lines must not be sent after that, since no attach was seen.
        return message == ":SYST:ERR?" || (message == kAttachStatus && ++query < 3);
    });
    EXPECT_EQ(driver->Func_CkAtt(), 0);
    EXPECT_EQ(CountOf(Transcript(), Sent(kAttachStatus)), 3);
    EXPECT_EQ(CountOf(Transcript(), Sent("CONF:EGPR:MSTA:MSL 1")), 0);
}

// ---- packet transfer --------------------------------------------------------------

// A tester whose EGPRS condition follows the last mode line: TX gives the
// transfer status, STOP gives 1.
sim::bus::ResponderDevice::Responder TransferTester(std::string transferStatus, std::string stopStatus = "1\n")
{
    // The mode is held through a shared pointer so that the lambda, which is not mutable, can
    // change it, and copies of the responder keep seeing the same mode.
    auto mode = std::make_shared<std::string>();
    return [=](const std::string& message, std::string& reply) {
        // The prefix with its blank is 16 characters long, so substr(16) leaves just the mode
        // word. A mode line is a command without a reply, hence the false.
        if (message.rfind(":CALL:EGPR:MODE ", 0) == 0) {
            *mode = message.substr(16);
            return false;
        }
        if (message == ":SYST:ERR?") {
            reply = kNoError;
            return true;
        }
        if (message == kTransferStatus) {
            // Any mode other than TX, including no mode line yet, gives the stop status.
            reply = *mode == "TX" ? transferStatus : stopStatus;
            return true;
        }
        return false;
    };
}

TEST_F(GsmTest, TransferRunsFourConfirmedPhases)
{
    Respond(TransferTester("5\n"));
    EXPECT_EQ(driver->Func_CkTran(), 1);
    Expected e;
    // The order is TX, STOP, STOP, TX. Each phase sends its own mode line, waits twice 100 ms and
    // asks once; its drain follows the accepted status too, so four phases take 800 ms.
    for (const auto& phase : {std::make_pair(":CALL:EGPR:MODE TX", "5\n"), std::make_pair(":CALL:EGPR:MODE STOP", "1\n"),
                              std::make_pair(":CALL:EGPR:MODE STOP", "1\n"), std::make_pair(":CALL:EGPR:MODE TX", "5\n")}) {
        e.Send(phase.first).Wait(100).Wait(100).Ask(kTransferStatus, phase.second);
        Drain(e);
    }
    EXPECT_EQ(Transcript(), e.Lines());
}

TEST_F(GsmTest, TransferAcceptsSevenInTheFirstThreePhasesButNotTheLast)
{
    // Both modes report 7, so the two TX phases see the same value and only their position
    // differs: the first takes it, the last does not.
    Respond(TransferTester("7\n", "7\n"));
    EXPECT_EQ(driver->Func_CkTran(), 0);
    Expected e;
    for (const char* line : {":CALL:EGPR:MODE TX", ":CALL:EGPR:MODE STOP", ":CALL:EGPR:MODE STOP"})
        e.Send(line).Wait(100).Wait(100).Send(kTransferStatus).Send(":SYST:ERR?");
    e.Send(":CALL:EGPR:MODE TX").Wait(100).Wait(100).Send(kTransferStatus);
    // The last phase asks once and then 113 times more, 114 queries in all, with a drain and a 100
    // ms wait before each repeat. The mode line is not sent again.
    e.Repeat(113, [](Expected& p) { p.Send(":SYST:ERR?").Wait(100).Send(kTransferStatus); });
    EXPECT_EQ(Steps(), e.Steps());
}

TEST_F(GsmTest, TransferPhaseAcceptedStatusesFollowTheTable)
{
    struct Case {
        const char* transfer;
        const char* stop;
        int result;
    };
    // With 5 for the transfer, stop values 1, 3 and 5 pass and 0 fails. Transfer values 1, 2 and 4
    // fail, although 1 would do for a stop phase.
    const Case cases[] = {
        {"5\n", "1\n", 1}, {"5\n", "3\n", 1}, {"5\n", "5\n", 1}, {"1\n", "1\n", 0},
        {"4\n", "4\n", 0}, {"5\n", "0\n", 0}, {"2\n", "1\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("transfer ") + c.transfer + " stop " + c.stop);
        Respond(TransferTester(c.transfer, c.stop));
        EXPECT_EQ(driver->Func_CkTran(), c.result);
    }
}

TEST_F(GsmTest, TransferCountsAFailedStatusQueryAsNotAccepted)
{
    Respond(TransferTester("5\n"));
    // If the failed query were ignored, this leftover 5 would read as a running transfer and phase
    // 1 would pass on a status that was never received.
    std::strcpy(driver->m_szCmd, "5");  // what an earlier reply left
    // Call 1 is the write of the mode line, so call 2 is the status query. Phase 1 then needs two
    // queries and the other three phases one each: five writes, the failed one included.
    sim::bus::FailCall(2, sim::bus::EABO);  // the first status query's write
    EXPECT_EQ(driver->Func_CkTran(), 1);
    // Phase 1 needed a second query; the other phases one each.
    EXPECT_EQ(CountOf(Writes(), Sent(kTransferStatus)), 5);
}

TEST_F(GsmTest, TransferStopsAtAFailedModeLine)
{
    Respond(TransferTester("5\n"));
    // The very first write fails. The member must return without asking for a status, because the
    // tester was never told to start the transfer.
    sim::bus::FailCall(1, sim::bus::EABO);
    EXPECT_EQ(driver->Func_CkTran(), 0);
    EXPECT_EQ(Writes(), Sends({":CALL:EGPR:MODE TX"}));
}

TEST_F(GsmTest, EdgeTransferWaitsTwoSecondsThenPollsEverySecond)
{
    // This check is wider than that of Func_CkTran: 1 and 4 are accepted here, while there they
    // fail the TX phases.
    for (const char* status : {"5\n", "1\n", "4\n"}) {
        SCOPED_TRACE(status);
        tester->Answer(kTransferStatus, status);
        Forget();
        EXPECT_EQ(driver->Func_EDGE_CkTran(), 1);
        EXPECT_EQ(Transcript(),
                  Expected().Send(":CALL:EGPR:MODE TX").Wait(1000).Wait(1000).Ask(kTransferStatus, status).Lines());
    }
    // Status 2 is never accepted: two seconds of waiting, one query, then 13 repeats a second
    // apart give 14 queries and 15 s.
    tester->Answer(kTransferStatus, "2\n");
    Forget();
    EXPECT_EQ(driver->Func_EDGE_CkTran(), 0);
    EXPECT_EQ(Steps(), Expected()
                           .Send(":CALL:EGPR:MODE TX")
                           .Wait(1000)
                           .Wait(1000)
                           .Send(kTransferStatus)
                           .Repeat(13, [](Expected& e) { e.Wait(1000).Send(kTransferStatus); })
                           .Steps());
}

TEST_F(GsmTest, EdgeTransferWithAFailedStatusQueryReturnsZero)
{
    // An unanswered status query ends the member after the two waits, without the 13 repeats.
    EXPECT_EQ(driver->Func_EDGE_CkTran(), 0);  // unanswered
    EXPECT_EQ(Transcript(),
              Expected().Send(":CALL:EGPR:MODE TX").Wait(1000).Wait(1000).Unanswered(kTransferStatus).Lines());
    Forget();
    // Here the mode line itself fails, so neither the waits nor a status query follow.
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    EXPECT_EQ(driver->Func_EDGE_CkTran(), 0);
    EXPECT_EQ(Writes(), Sends({":CALL:EGPR:MODE TX"}));
}

// Paced, the wait after the mode line asks the status every 20 ms but ends
// early only on a running transfer: an attached handset is accepted once the
// two seconds are out, as unpaced, and not before its transfer has started.
TEST_F(GsmTest, PacedEdgeTransferWaitsForTheRunningTransferNotTheAttach)
{
    // Pacing is set by a free function and not through the driver, so it would outlast this test.
    // The destructor sets it back to 0 however the test is left.
    struct PacingOn {
        PacingOn() { TalvaneSetStatusPacing(20); }
        ~PacingOn() { TalvaneSetStatusPacing(0); }
    } pacing;
    // Status 1 does not cut the wait short, but 5 does: the member returns after three slices, 60
    // ms instead of 2 s. The query that saw 5 also serves as the acceptance, so no further one is
    // sent.
    tester->AnswerInTurn(kTransferStatus, {"1\n", "1\n", "5\n"});
    EXPECT_EQ(driver->Func_EDGE_CkTran(), 1);
    EXPECT_EQ(Transcript(), Expected()
                                .Send(":CALL:EGPR:MODE TX")
                                .Wait(20)
                                .Ask(kTransferStatus, "1\n")
                                .Wait(20)
                                .Ask(kTransferStatus, "1\n")
                                .Wait(20)
                                .Ask(kTransferStatus, "5\n")
                                .Lines());

    tester->Answer(kTransferStatus, "1\n");
    Forget();
    EXPECT_EQ(driver->Func_EDGE_CkTran(), 1);
    // Each second of the wait: 49 slices with a query, and the last slice.
    const auto oneSecond = [](Expected& e) {
        // A second has 1000 / 20 = 50 slices. The last has no query of its own, so the two seconds
        // hold 98 queries, and the 99th, after the wait, accepts status 1.
        e.Repeat(49, [](Expected& slice) { slice.Wait(20).Ask(kTransferStatus, "1\n"); }).Wait(20);
    };
    Expected whole;
    whole.Send(":CALL:EGPR:MODE TX");
    oneSecond(whole);
    oneSecond(whole);
    EXPECT_EQ(Transcript(), whole.Ask(kTransferStatus, "1\n").Lines());
}

// ---- stop, release, detach ----------------------------------------------------------

TEST_F(GsmTest, PacketStopPollsForExactlyOneEveryHundredMilliseconds)
{
    // Both 5 and 3 have the bit of value 1 set and still do not end the poll: the status must
    // equal 1. Func_CkTran is less strict and takes 3 and 5 in its stop phases. The first query
    // follows the stop line without a pause.
    tester->AnswerInTurn(kEgprsStatus, {"5\n", "3\n", "1\n"});
    EXPECT_EQ(driver->Func_PdataStop(), 1);
    EXPECT_EQ(Transcript(), Expected()
                                .Send(":CALL:EGPR:MODE STOP")
                                .Ask(kEgprsStatus, "5\n")
                                .Sleep(100)
                                .Ask(kEgprsStatus, "3\n")
                                .Sleep(100)
                                .Ask(kEgprsStatus, "1\n")
                                .Lines());
}

TEST_F(GsmTest, PacketStopGivesUpAfterAHundredPolls)
{
    // One query at once and 99 more after 100 ms each: 100 queries in 9.9 s.
    tester->Answer(kEgprsStatus, "5\n");
    EXPECT_EQ(driver->Func_PdataStop(), 0);
    EXPECT_EQ(Steps(), Expected()
                           .Send(":CALL:EGPR:MODE STOP")
                           .Send(kEgprsStatus)
                           .Repeat(99, [](Expected& e) { e.Sleep(100).Send(kEgprsStatus); })
                           .Steps());
}

TEST_F(GsmTest, PacketStopFailsOnAFailedWriteOrQuery)
{
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    EXPECT_EQ(driver->Func_PdataStop(), 0);
    EXPECT_EQ(Writes(), Sends({":CALL:EGPR:MODE STOP"}));
    // The second half starts from a new connection, so that the failed write above plays no part
    // in it. Without a connection the rest would prove nothing, hence the ASSERT.
    ASSERT_EQ(driver->Func_Connect(0), 1);
    Forget();
    int query = 0;
    Respond([&query](const std::string& message, std::string& reply) {
        reply = "5\n";
        // The first query gets 5, which keeps the poll going; the second is unanswered and ends it
        // with 0 well before the limit of 100.
        return message == kEgprsStatus && ++query < 2;
    });
    EXPECT_EQ(driver->Func_PdataStop(), 0);
    EXPECT_EQ(CountOf(Writes(), Sent(kEgprsStatus)), 2);
}

TEST_F(GsmTest, ReleaseEndsTheCallAndReadsTheCondition)
{
    tester->Answer(kGsmStatus, "0\n");
    driver->Func_RelaseCall();
    EXPECT_EQ(Transcript(), Expected().Send(":CALL:BSR").Wait(500).Ask(kGsmStatus, "0\n").Lines());
    // The condition is left in m_szCmd without its line end, which is where a caller can read it
    // after the release.
    EXPECT_STREQ(driver->m_szCmd, "0");
}

TEST_F(GsmTest, DetachStopsThenDetachesWaitingForEachState)
{
    // The three replies serve the three stages: 5 before the stop line, 1 to confirm the stop, 0
    // to confirm the detach. A drain follows each of the two confirming queries.
    tester->AnswerInTurn(kEgprsStatus, {"5\n", "1\n", "0\n"}).Answer(":SYST:ERR?", kNoError);
    EXPECT_EQ(driver->Func_EDGE_Detach(), 1);
    EXPECT_EQ(Transcript(), Expected()
                                .Ask(kEgprsStatus, "5\n")
                                .Send(":CALL:EGPR:MODE STOP")
                                .Ask(kEgprsStatus, "1\n")
                                .Ask(":SYST:ERR?", kNoError)
                                .Send(":CALL:EGPR:MODE DET")
                                .Sleep(1000)
                                .Ask(kEgprsStatus, "0\n")
                                .Ask(":SYST:ERR?", kNoError)
                                .Lines());
}

TEST_F(GsmTest, DetachReportsSuccessAfterAtMostThirtyTwoAndHundredOneQueries)
{
    // The status stays at 5, so both polls run to their limits: 1 query before the stop line and
    // 31 after it make 32, and 101 follow the detach line. The result is still 1, so it does not
    // tell a caller that the handset has detached.
    tester->Answer(kEgprsStatus, "5\n").Answer(":SYST:ERR?", kNoError);
    EXPECT_EQ(driver->Func_EDGE_Detach(), 1);
    Expected e;
    e.Send(kEgprsStatus).Send(":CALL:EGPR:MODE STOP").Send(kEgprsStatus);
    e.Repeat(30, [](Expected& p) { p.Send(":SYST:ERR?").Send(kEgprsStatus); });
    e.Send(":CALL:EGPR:MODE DET").Sleep(1000).Send(kEgprsStatus);
    e.Repeat(100, [](Expected& p) { p.Send(":SYST:ERR?").Send(kEgprsStatus); });
    EXPECT_EQ(Steps(), e.Steps());
}

TEST_F(GsmTest, DetachAcceptsAttachedOrDetachedBeforeTheDetachLine)
{
    tester->AnswerInTurn(kEgprsStatus, {"1\n", "0\n", "1\n", "0\n"}).Answer(":SYST:ERR?", kNoError);
    EXPECT_EQ(driver->Func_EDGE_Detach(), 1);
    EXPECT_EQ(Steps(), Expected()
                           .Send(kEgprsStatus)
                           .Send(":CALL:EGPR:MODE STOP")
                           .Send(kEgprsStatus)
                           .Send(":SYST:ERR?")
                           .Send(":CALL:EGPR:MODE DET")
                           .Sleep(1000)
                           .Send(kEgprsStatus)
                           .Send(":SYST:ERR?")
                           .Send(kEgprsStatus)
                           .Send(":SYST:ERR?")
                           .Steps());
}

// ---- connection checks --------------------------------------------------------------

TEST_F(GsmTest, ConnectionCheckReadsTheErrorQueueForIdleOrEmpty)
{
    struct Case {
        std::vector<std::string> replies;
        int result;
        int queries;
    };
    // The third case holds both texts, and IDLE wins over "No error". In the last case the single
    // error repeats until the limit of 32 queries.
    const Case cases[] = {
        {{kNoError}, 1, 1},
        {{"-300,\"Call in IDLE mode\"\n"}, 0, 1},
        {{"0,\"No error: IDLE mode\"\n"}, 0, 1},
        {{kError, kError, kNoError}, 1, 3},
        {{kError}, 0, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replies.front());
        tester->AnswerInTurn(":SYST:ERR?", c.replies);
        Forget();
        EXPECT_EQ(driver->Func_CheckConnStatus(), c.result);
        EXPECT_EQ(CountOf(Transcript(), Sent(":SYST:ERR?")), c.queries);
        // The third transcript line is the read of the first query. It must ask for 1024 bytes,
        // not the drain's usual 400.
        EXPECT_EQ(Transcript()[2].rfind("ibrd 1 1024 ", 0), 0u);
    }
}

TEST_F(GsmTest, ConnectionCheckGivesUpAfterThreeUnansweredQueries)
{
    // No reply is scripted, so three queries in a row time out and end the check. At 3 s each the
    // caller waits 9 s.
    EXPECT_EQ(driver->Func_CheckConnStatus(), 0);
    EXPECT_EQ(Transcript(), Expected()
                                .Repeat(3, [](Expected& e) { e.Unanswered(":SYST:ERR?", 1024); })
                                .Lines());
}

TEST_F(GsmTest, EdgeConditionSleepsAfterEveryQueryUntilFive)
{
    // The pause also follows the query that returns 5, so three queries take 300 ms. Status 4 does
    // not end the poll.
    tester->AnswerInTurn(kRunningStatus, {"1\n", "4\n", "5\n"});
    driver->Func_CheckEDGECondition();
    EXPECT_EQ(Transcript(), Expected()
                                .Ask(kRunningStatus, "1\n")
                                .Sleep(100)
                                .Ask(kRunningStatus, "4\n")
                                .Sleep(100)
                                .Ask(kRunningStatus, "5\n")
                                .Sleep(100)
                                .Lines());
    // Only exactly 5 ends the poll, so 7 runs it to its limit: 150 queries with 100 ms after each,
    // 15 s in all.
    tester->Answer(kRunningStatus, "7\n");
    Forget();
    driver->Func_CheckEDGECondition();
    EXPECT_EQ(Steps(), Expected().Repeat(150, [](Expected& e) { e.Send(kRunningStatus).Sleep(100); }).Steps());
}

// ---- handover -------------------------------------------------------------------------

// A tester that stops, attaches and starts the transfer at once.
sim::bus::ResponderDevice::Responder HandoverTester()
{
    // Only these texts are answered. CONF:CSYS? is not among them although the band change sends
    // it, so a handover has to succeed without that reply.
    const std::map<std::string, std::string> replies = {
        {kEgprsStatus, "1\n"}, {kAttachStatus, "1\n"}, {kTransferStatus, "5\n"},
        {":SYST:ERR?", kNoError}, {"*OPC?", "1\n"},
    };
    return [replies](const std::string& message, std::string& reply) {
        const auto found = replies.find(message);
        if (found == replies.end())
            return false;
        reply = found->second;
        return true;
    };
}

std::vector<std::string> HandoverWrites(const std::vector<std::string>& bandLines, const std::string& channelLine)
{
    std::vector<std::string> lines = {":CALL:EGPR:MODE STOP", kEgprsStatus};
    lines.insert(lines.end(), bandLines.begin(), bandLines.end());
    // The empty entry marks the place of the channel line, which differs between callers. The
    // order matters: packet stop, band, channel, power level, attach, one slot each way, and the
    // transfer last.
    for (const char* line :
         {"", "CONF:EGPR:MSTA:PLEV 5", ":CONF:GSM:BS:LAI:LAC 1", "CONF:EGPR:BS:ATT ON", kAttachStatus, ":SYST:ERR?",
          "CONF:EGPR:MSTA:MSL 1", "*OPC?", ":SYST:ERR?", ":CONF:EGPR:BS:MSL 1", "*OPC?", ":SYST:ERR?",
          ":CALL:EGPR:MODE TX", kTransferStatus})
        lines.push_back(*line ? std::string(line) : channelLine);
    return Sends(lines);
}

TEST_F(GsmTest, HandoverToTheCurrentTypeOnlyRetunes)
{
    struct Case {
        instr_SystType_Id type;
        const char* band;
    };
    // The type already fits the band, so no packet stop, attach or transfer may appear, only the
    // channel and level lines. "PCS1900" counts as PCS because the band text need only contain it.
    for (const Case& c : {Case{SYST_EGPRS_9001800, "DCS"}, Case{SYST_EGPRS_9001900, "PCS"},
                          Case{SYST_EGPRS_9001900, "PCS1900"}}) {
        SCOPED_TRACE(c.band);
        driver->m_eSystType = c.type;
        Forget();
        EXPECT_EQ(driver->Func_HO(c.band, 62, 5), 1);
        EXPECT_EQ(Writes(), Sends({":CONFIGURE:EGPR:BS:PDTCH:ARFC 62", "CONF:EGPR:MSTA:PLEV 5"}));
        EXPECT_EQ(driver->m_eSystType, c.type);
    }
}

TEST_F(GsmTest, HandoverBetweenBandsInBothDirections)
{
    struct Case {
        instr_SystType_Id from;
        const char* band;
        std::vector<std::string> bandLines;
        instr_SystType_Id to;
    };
    // From an EGPRS type one type line is enough. From the GSM type the same line first sets the
    // system to NONE and then to EGPR, and the handover ends in an EGPRS type.
    const Case cases[] = {
        {SYST_EGPRS_9001800, "PCS", {":CONF:EGPR:TYPE GSM9001900", "CONF:CSYS?"}, SYST_EGPRS_9001900},
        {SYST_EGPRS_9001900, "DCS", {":CONF:EGPR:TYPE GSM9001800", "CONF:CSYS?"}, SYST_EGPRS_9001800},
        {SYST_GSM_9001800, "PCS",
         {"CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPR:TYPE GSM9001900", "CONF:CSYS?"}, SYST_EGPRS_9001900},
        // The band text only contains "PCS": the connection still moves to GSM9001900.
        {SYST_EGPRS_9001800, "PCS1900", {":CONF:EGPR:TYPE GSM9001900", "CONF:CSYS?"}, SYST_EGPRS_9001900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.band) + " from " + std::to_string(c.from));
        Respond(HandoverTester());
        driver->m_eSystType = c.from;
        Forget();
        EXPECT_EQ(driver->Func_HO(c.band, 512, 5), 1);
        EXPECT_EQ(Writes(), HandoverWrites(c.bandLines, ":CONFIGURE:EGPR:BS:PDTCH:ARFC 512"));
        EXPECT_EQ(driver->m_eSystType, c.to);
    }
}

TEST_F(GsmTest, HandoverWhosePacketStopFailsKeepsTheType)
{
    Respond(HandoverTester());
    // The first write is the packet stop. When it fails, no band line may follow, and the stored
    // type must go on naming the band the tester is still on.
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    EXPECT_EQ(driver->Func_HO("PCS", 512, 5), 0);
    EXPECT_EQ(Writes(), Sends({":CALL:EGPR:MODE STOP"}));
    EXPECT_EQ(driver->m_eSystType, SYST_EGPRS_9001800);
}

TEST_F(GsmTest, HandoverStopsAtTheFirstStepThatFails)
{
    // The mobile never attaches on the new band: no transfer is started.
    Respond([inner = HandoverTester()](const std::string& message, std::string& reply) {
        // The attach status is caught before the working tester sees it and stays at 2, so the
        // attach runs through its 40 queries and returns 0. The other queries are answered as in a
        // good handover.
        if (message == kAttachStatus) {
            reply = "2\n";
            return true;
        }
        return inner(message, reply);
    });
    EXPECT_EQ(driver->Func_HO("PCS", 512, 5), 0);
    EXPECT_EQ(CountOf(Writes(), Sent(":CALL:EGPR:MODE TX")), 0);
    // The type changes with the band lines, before the attach, so it names the new band although
    // the handover returned 0. Another call for PCS would therefore take the short path that only
    // retunes.
    EXPECT_EQ(driver->m_eSystType, SYST_EGPRS_9001900);
}

}  // namespace
