// CGpibManager: the connection sequence, the error-queue drain and the
// pass-through operations, on transcripts in virtual time.

#include <tests/support/BusTest.h>

#include <src/gpib/GpibDevice.h>
#include <src/gpib/GpibManager.h>

#include <algorithm>
#include <memory>
#include <string>

using talvane_test::BusTest;
using talvane_test::Read;
using talvane_test::Sent;
using testing::ElementsAre;

namespace {

const char kNoError[] = "0,\"No error\"\n";

class Manager : public BusTest {
protected:
    void OpenAndForget()
    {
        ASSERT_TRUE(manager.OpenGpib());
        Forget();
    }
    CGpibManager manager;
};

TEST_F(Manager, OpenGpibOpensSetsTimeoutAndAsksIdentity)
{
    tester->Answer("*IDN?", "SIM,4400,0,1.0\n");
    EXPECT_TRUE(manager.OpenGpib());
    EXPECT_THAT(Transcript(), ElementsAre("ibdev 0 4 0 12 1 0", "sleep 200", "ibtmo 1 12", "sleep 200",
                                          Sent("*IDN?"), "ibwait 1 0", Read(1024, "SIM,4400,0,1.0\n")));
}

TEST_F(Manager, OpenGpibSucceedsWhateverTheIdentityQueryGave)
{
    EXPECT_TRUE(manager.OpenGpib());  // no reply scripted: the read times out
    EXPECT_EQ(Transcript().back(), "ibrd 1 1024 ERR EABO");
}

TEST_F(Manager, FailedOpenReturnsAtOnceWithoutSleepOrMessage)
{
    sim::bus::FailNext("ibdev", sim::bus::EDVR);
    EXPECT_FALSE(manager.OpenGpib());
    EXPECT_THAT(Transcript(), ElementsAre("ibdev 0 4 0 12 1 0 ERR EDVR (injected)"));
}

TEST_F(Manager, FailedTimeoutShowsTheMessageBoxAndReturnsFalse)
{
    sim::bus::FailNext("ibtmo", sim::bus::EARG);
    EXPECT_FALSE(manager.OpenGpib());
    EXPECT_THAT(Transcript(), ElementsAre("ibdev 0 4 0 12 1 0", "sleep 200", "ibtmo 1 12 ERR EARG (injected)",
                                          "msgbox \"Fail to Set Ibtmo()\""));
    EXPECT_TRUE(g_bGpibOpen);  // the device stays open
}

TEST_F(Manager, ClearErrorQueueDrainsTwoErrorsThenClears)
{
    OpenAndForget();
    tester->AnswerInTurn(":SYST:ERR?", {"-113,\"Undefined header\"\n", "-222,\"Data out of range\"\n", kNoError});
    EXPECT_TRUE(manager.ClearErrorQueue());
    const auto query = [](const std::string& reply) {
        return std::vector<std::string>{Sent(":SYST:ERR?"), "ibwait 1 0", Read(1024, reply), "sleep 200"};
    };
    std::vector<std::string> expected;
    for (const char* reply : {"-113,\"Undefined header\"\n", "-222,\"Data out of range\"\n", kNoError})
        for (const std::string& line : query(reply))
            expected.push_back(line);
    expected.push_back(Sent("*CLS"));
    EXPECT_EQ(Transcript(), expected);
}

TEST_F(Manager, ClearErrorQueueStopsAfterThirtyTwoQueriesAndStillClears)
{
    OpenAndForget();
    tester->Answer(":SYST:ERR?", "-350,\"Queue overflow\"\n");
    EXPECT_FALSE(manager.ClearErrorQueue());
    const auto lines = Transcript();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), Sent(":SYST:ERR?")), 32);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "sleep 200"), 32);
    EXPECT_EQ(lines.back(), Sent("*CLS"));
}

TEST_F(Manager, ClearErrorQueueStopsAfterThreeFailedQueriesInARow)
{
    OpenAndForget();
    tester->AnswerInTurn(":SYST:ERR?", {"-113,\"Undefined header\"\n", "", ""});
    sim::bus::Detach(4);  // the tester is gone: every query fails
    const auto start = sim::bus::Now();
    EXPECT_FALSE(manager.ClearErrorQueue());
    const auto lines = Transcript();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "sleep 200"), 3);
    EXPECT_THAT(std::vector<std::string>(lines.end() - 2, lines.end()),
                ElementsAre(Sent("*CLS") + " ERR ENOL", "ibonl 1 0"));
    EXPECT_EQ(sim::bus::Now() - start, 600u);
}

TEST_F(Manager, ClearErrorQueueThatLosesTwoRepliesInEveryThreeStopsAtThirtyTwoQueries)
{
    OpenAndForget();
    // Every third query is answered, never with "No error": the unanswered
    // ones never come three in a row, so only the query count ends the drain.
    int queries = 0;
    sim::bus::Attach(4, std::make_shared<sim::bus::ResponderDevice>([&](const std::string& message, std::string& reply) {
        if (message == ":SYST:ERR?" && ++queries % 3 == 0)
            reply = "-350,\"Queue overflow\"\n";
        return !reply.empty();
    }));
    const auto start = sim::bus::Now();
    EXPECT_FALSE(manager.ClearErrorQueue());
    EXPECT_EQ(queries, 32);
    const auto lines = Transcript();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ibrd 1 1024 ERR EABO"), 22);
    EXPECT_EQ(lines.back(), Sent("*CLS"));
    // 22 time-outs of 3 s and 32 settles of 200 ms: the most the drain blocks.
    EXPECT_EQ(sim::bus::Now() - start, 72400u);
}

TEST_F(Manager, ClearErrorQueueGoesOnPastTwoUnansweredQueriesInARow)
{
    OpenAndForget();
    // Two unanswered, an error, two unanswered, the empty queue: an answered
    // query starts the count of unanswered ones again.
    const std::vector<std::string> replies = {"", "", "-350,\"Queue overflow\"\n", "", "", "0,\"No error\"\n"};
    std::size_t queries = 0;
    sim::bus::Attach(4, std::make_shared<sim::bus::ResponderDevice>([&](const std::string& message, std::string& reply) {
        if (message != ":SYST:ERR?" || queries >= replies.size())
            return false;
        reply = replies[queries++];
        return !reply.empty();
    }));
    EXPECT_TRUE(manager.ClearErrorQueue());
    EXPECT_EQ(queries, replies.size());
    EXPECT_EQ(Transcript().back(), Sent("*CLS"));
}

TEST_F(Manager, ClearErrorQueueFindsNoErrorAnywhereInTheReplyCaseSensitively)
{
    OpenAndForget();
    tester->AnswerInTurn(":SYST:ERR?", {"+0,\"no error\"\n", "0, \"No error\" \n"});
    EXPECT_TRUE(manager.ClearErrorQueue());
    const auto lines = Transcript();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), Sent(":SYST:ERR?")), 2);
}

TEST_F(Manager, CloseGpibSleepsThenClosesEvenWithoutAnOpen)
{
    EXPECT_TRUE(manager.CloseGpib());
    EXPECT_THAT(Transcript(), ElementsAre("sleep 200", "ibonl 0 0", "ibonl 0 0"));
}

TEST_F(Manager, PassThroughOperations)
{
    OpenAndForget();
    tester->Answer("*OPT?", "EDGE,GPRS\n").Answer("*IDN?", "SIM\n");
    char reply[400];
    EXPECT_TRUE(manager.SysQuery("*OPT?", reply));
    EXPECT_STREQ(reply, "EDGE,GPRS");
    EXPECT_TRUE(manager.SysQueryLen("*IDN?", reply, 3));
    EXPECT_STREQ(reply, "SI");
    EXPECT_TRUE(manager.SysRead(reply, 400));  // what the short query left queued
    EXPECT_STREQ(reply, "\n");
    EXPECT_TRUE(manager.SysClear());
    EXPECT_TRUE(manager.SysWrite("*RST"));
    EXPECT_THAT(tester->Received(), ElementsAre("*IDN?", "*OPT?", "*IDN?", "*CLR", "*RST"));
}

TEST_F(Manager, SetAddressTellsWhetherThePreviousWasNonZeroAndActsAtTheNextOpen)
{
    EXPECT_EQ(manager.SetAddress(7), 1);
    EXPECT_EQ(manager.SetAddress(0), 1);
    EXPECT_EQ(manager.SetAddress(7), 0);
    manager.OpenGpib();
    EXPECT_EQ(Transcript().front(), "ibdev 0 7 0 12 1 0");
}

TEST_F(Manager, SecondManagerResetsTheSharedDescriptorForTheFirst)
{
    OpenAndForget();
    {
        CGpibManager second;
        EXPECT_FALSE(manager.SysWrite("*CLS"));  // goes to descriptor 0
    }
    EXPECT_THAT(Transcript(), ElementsAre(Sent("*CLS", 0) + " ERR ENOL", "ibonl 0 0", "ibonl 0 0", "ibonl 0 0"));
    // Opening again through either manager brings both back.
    EXPECT_TRUE(manager.OpenGpib());
    EXPECT_EQ(g_nGpibDevice, 2);
}

}  // namespace
