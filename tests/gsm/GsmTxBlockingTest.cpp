// How long each transmitter member of GSMWT4400 can hold its caller, in
// virtual time: every query is either answered at once or left to the 3 s bus
// time-out, and the longest of a few such testers is the member's bound.

#include "GsmTxTest.h"

#include <algorithm>

namespace talvane_test {
namespace {

using Responder = sim::bus::ResponderDevice::Responder;

// Measurement queries carry their count after the question mark.
bool IsQuery(const std::string& message) { return message.find('?') != std::string::npos; }

// Never answers: the first query costs the 3 s time-out and ends the member.
bool Silent(const std::string&, std::string&) { return false; }

// Answers every query with a short reply but never the error queue, so that
// every drain and connection check costs three time-outs.
bool SilentQueue(const std::string& message, std::string& reply)
{
    if (message == ":SYST:ERR?" || !IsQuery(message))
        return false;
    reply = "1\n";
    return true;
}

// Leaves "*OPC?" unanswered, empties the error queue once and then falls
// silent: the longest path through Func_GetEDGE_TxAll.
Responder FirstDrainOnly()
{
    auto drains = std::make_shared<int>(0);
    return [drains](const std::string& message, std::string& reply) {
        if (message == "*OPC?" || !IsQuery(message))
            return false;
        if (message == ":SYST:ERR?" && (*drains)++ > 0)
            return false;
        reply = message == ":SYST:ERR?" ? "0,\"No error\"\n" : "1\n";
        return true;
    };
}

TEST_F(GsmTx, EachTransmitterMemberBlocksAtMostItsBound)
{
    struct Row {
        const TxMember& member;
        unsigned long long mostMs;
    };
    const Row rows[] = {
        {kGetEma, 3000},   {kGetPhaseFerq, 3000},     {kGetGsmTxAll, 9000},           {kGetEdgeTxAll, 12200},
        {kGetPvt, 3000},   {kGetGsmPvt, 3000},        {kGetPvl, 3000},                {kGetGsmPvl, 3000},
        {kGetOrfs, 3000},  {kRfTxMeasurements, 3000}, {kEdgeRfTxMeasurements, 3000},
    };
    // Made afresh for every run, since some keep count of what they answered.
    const std::vector<std::function<Responder()>> testers = {[] { return Responder(Silent); },
                                                             [] { return Responder(SilentQueue); }, FirstDrainOnly};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.member.name);
        unsigned long long longest = 0;
        for (const auto& makeTester : testers) {
            ASSERT_NO_FATAL_FAILURE(SetUp());
            sim::bus::Attach(4, std::make_shared<sim::bus::ResponderDevice>(makeTester()));
            const auto start = sim::bus::Now();
            Values values;
            row.member.call(gsm, values);
            longest = std::max(longest, sim::bus::Now() - start);
        }
        EXPECT_EQ(longest, row.mostMs);
    }
}

TEST_F(GsmTx, SetUpMembersNeverWait)
{
    const auto start = sim::bus::Now();
    gsm.Func_EmaSet();
    gsm.Func_PvlSet();
    gsm.Func_PvtSet();
    gsm.Func_OrfsSet();
    EXPECT_EQ(sim::bus::Now(), start);
    EXPECT_TRUE(Transcript().empty());
}

}  // namespace
}  // namespace talvane_test
