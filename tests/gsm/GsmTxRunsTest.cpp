// The combined transmitter runs: the measurement line sent as a plain write,
// measured again while the averaged reply is short, up to m_nRetryCount more
// times, and every out-parameter written from the first complete reply.

#include "GsmTxTest.h"

#include <algorithm>

namespace talvane_test {
namespace {

using testing::ElementsAre;

// Both lines carry the starting count of 10, so they hold only for a driver on which no set-up
// member has been called.
const char kGsmMeasure[] = ":MEAS:ARR:RFTX:ALL? 10";
const char kEgprsMeasure[] = ":MEAS:EGPR:ARR:RFTX:ALL? 10";

// One run and the replies it meets. When the replies run out the last one repeats, so a single
// short reply stands for a tester that never completes. At most 1 + retryCount measurements are
// made: 5 retries give 6.
struct RunCase {
    const char* name;
    // Must stay a reference: the test compares its address to choose the expected measurement
    // line, and a copy would have another address.
    const TxMember& member;
    int multiSlot;
    int retryCount;
    std::vector<std::string> replies;  // averaged replies in turn
    int measurements;
    int result;
    double firstValue;  // out-parameter 1 on success
};

// A GSM reply is complete at 19 fields, an EGPRS reply at 17 for each slot: 33 is short for two
// slots and 34 is enough. No slots counts as one, so 16 is still short. With zero or negative
// retries the complete second reply must be left unfetched.
TEST_F(GsmTx, RunsMeasureAgainWhileTheReplyIsShort)
{
    const std::string gsm18 = Fields(18);
    const std::string egprs33 = Fields(33);
    const RunCase cases[] = {
        {"GSM complete at once", kRfTxMeasurements, 1, 5, {Fields(19, {{0, "42.25"}})}, 1, 1, 42.25},
        {"GSM complete at the second", kRfTxMeasurements, 1, 5, {gsm18, Fields(19, {{0, "42.25"}})}, 2, 1, 42.25},
        {"GSM never complete", kRfTxMeasurements, 1, 5, {gsm18}, 6, 0, kUnset},
        {"GSM without retries", kRfTxMeasurements, 1, 0, {gsm18, Fields(19)}, 1, 0, kUnset},
        {"GSM negative retry count", kRfTxMeasurements, 1, -1, {gsm18, Fields(19)}, 1, 0, kUnset},
        {"GSM one retry", kRfTxMeasurements, 1, 1, {gsm18, Fields(19, {{0, "42.25"}})}, 2, 1, 42.25},
        {"EGPRS complete at once", kEdgeRfTxMeasurements, 1, 5, {Fields(17, {{0, "42.25"}})}, 1, 1, 42.25},
        {"EGPRS two slots", kEdgeRfTxMeasurements, 2, 5, {egprs33, Fields(34, {{0, "42.25"}})}, 2, 1, 42.25},
        {"EGPRS no slot still needs a group", kEdgeRfTxMeasurements, 0, 5, {Fields(16), Fields(17)}, 2, 1, 0.5},
        {"EGPRS never complete", kEdgeRfTxMeasurements, 2, 5, {egprs33}, 6, 0, kUnset},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        tester->AnswerInTurn(":CALC:MAV?", c.replies);
        gsm.m_nMultiSlot = c.multiSlot;
        gsm.m_nRetryCount = c.retryCount;
        Forget();
        Values values;
        EXPECT_EQ(c.member.call(gsm, values), c.result);
        // An exact comparison is sound because 42.25 and 0.5 have exact binary forms and survive
        // the trip through float.
        EXPECT_EQ(values.front(), c.firstValue);
        // A run that gives up must not leave values from any of its short replies behind.
        if (c.result == 0) {
            EXPECT_EQ(values, Values(values.size(), kUnset));
        }
        const std::string measure = &c.member == &kRfTxMeasurements ? kGsmMeasure : kEgprsMeasure;
        std::vector<std::string> expected;
        // Each attempt is a full pair: the measurement is sent again, not just the average query.
        for (int i = 0; i < c.measurements; ++i) {
            expected.push_back(measure);
            expected.push_back(":CALC:MAV?");
        }
        EXPECT_EQ(Exchange(), expected);  // no pause between attempts
    }
}

TEST_F(GsmTx, RunSendsTheMeasurementQueryAsAPlainWrite)
{
    tester->Answer(":CALC:MAV?", Fields(19));
    Values values;
    EXPECT_EQ(kRfTxMeasurements.call(gsm, values), 1);
    // The whole transcript is compared, so a wait or read between the two writes would fail the
    // test. The only read belongs to the average.
    EXPECT_THAT(Transcript(), ElementsAre(Sent(kGsmMeasure), Sent(":CALC:MAV?"), "ibwait 1 0",
                                          Read(1024, Fields(19))));
}

// With four bus calls to an attempt, call 12 is the read of the third, call 5 the first write of
// the second, and call 2 the average write of the first. A bus failure is not retried, though a
// short reply is. The driver's own retry count is used and must allow a third attempt.
TEST_F(GsmTx, AFailedLineDuringARepeatEndsTheRunAtOnce)
{
    // Each attempt: measurement write, average write, wait, read.
    struct Case {
        const char* name;
        int failingCall;
        int measurements;
    };
    const Case cases[] = {
        {"average read of the third attempt", 12, 3},
        {"measurement write of the second attempt", 5, 2},
        {"average write of the first attempt", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(SetUp());
        // One field short of complete, which keeps the run repeating until the chosen call fails.
        tester->Answer(":CALC:MAV?", Fields(18));
        sim::bus::FailCall(c.failingCall, sim::bus::EABO);
        Values values;
        EXPECT_EQ(kRfTxMeasurements.call(gsm, values), 0);
        EXPECT_EQ(values, Values(19, kUnset));
        const auto lines = Exchange();
        // A failed measurement write counts as well, thanks to the prefix match; that is why the
        // second case expects 2.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.rfind(kGsmMeasure, 0) == 0; }),
                  c.measurements);
    }
}

}  // namespace
}  // namespace talvane_test
