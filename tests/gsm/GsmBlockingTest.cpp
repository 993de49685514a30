// How long each GSMWT4400 member of set-up, call control and receiver can hold
// its caller, in virtual time: against a tester that never gives the awaited
// status, with each query either answered at once or left to time out (3 s),
// the longest of three such testers is the member's row in docs/blocking.md.

#include "GsmTest.h"

#include <algorithm>

using gsm_test::GsmTest;
using gsm_test::ProtectedDriver;

namespace {

using Member = std::function<void(ProtectedDriver&)>;

// Never answers anything: every query costs the 3 s bus time-out.
bool Silent(const std::string&, std::string&) { return false; }

// Answers every status query with a value no member waits for there, and
// the error queue with an error that never ends it.
bool Unhelpful(const std::string& message, std::string& reply)
{
    if (message.empty() || message.back() != '?')
        return false;
    if (message == ":SYST:ERR?")
        reply = "-113,\"Undefined header\"\n";
    else if (message.find("COND?") != std::string::npos)
        reply = message == " STAT:OPER:SIGN:EGPR:COND?" || message == ":STAT:OPER:SIGN:EGPR:COND?" ? "0\n" : "2\n";
    else if (message == ":CALL:MSIN:RXL?")
        reply = "30\n";
    else
        reply = "1\n";
    return true;
}

// Answers the status (with 0: detached, no call) but never the error queue,
// so that every drain costs three time-outs.
bool SilentQueue(const std::string& message, std::string& reply)
{
    if (message == ":SYST:ERR?" || message.empty() || message.back() != '?')
        return false;
    reply = message == ":CALL:MSIN:RXL?" ? "30\n" : "0\n";
    return true;
}

TEST_F(GsmTest, EachMemberBlocksAtMostItsRowOfTheReadme)
{
    struct Row {
        const char* name;
        Member member;
        unsigned long long mostMs;
    };
    float value = 0.0f;
    float losses[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float points[8] = {};
    const Row rows[] = {
        {"Func_Connect", [](ProtectedDriver& d) { d.Func_Connect(0); }, 3400},
        {"Func_Disconnect", [](ProtectedDriver& d) { d.Func_Disconnect(); }, 200},
        {"Func_Reset", [](ProtectedDriver& d) { d.Func_Reset(); }, 0},
        {"Func_InitCnd", [](ProtectedDriver& d) { d.Func_InitCnd(); }, 3000},
        {"Func_Gsm_InitCnd", [](ProtectedDriver& d) { d.Func_Gsm_InitCnd(); }, 0},
        {"Func_EDGE_InitCnd", [](ProtectedDriver& d) { d.Func_EDGE_InitCnd(); }, 0},
        {"Func_Set_Instrument_Sys", [](ProtectedDriver& d) { d.Func_Set_Instrument_Sys(SYST_GSM_9001800, 62, -60); },
         0},
        {"Func_Ptband", [](ProtectedDriver& d) { d.Func_Ptband("PCS"); }, 0},
        {"Func_SetCp", [](ProtectedDriver& d) { d.Func_SetCp(-60.0f); }, 0},
        {"Func_AmptdOffset", [&](ProtectedDriver& d) { d.Func_AmptdOffset(losses, points); }, 0},
        {"DrainErrorQueue",
         [](ProtectedDriver& d) {
             char buffer[400] = {};
             d.DrainErrorQueue(buffer);
         },
         9000},
        {"Func_GSM_Connect", [](ProtectedDriver& d) { d.Func_GSM_Connect(); }, 5500},
        {"Func_CkAtt", [](ProtectedDriver& d) { d.Func_CkAtt(); }, 394900},
        {"Func_CkTran", [](ProtectedDriver& d) { d.Func_CkTran(); }, 1370500},
        {"Func_EDGE_CkTran", [](ProtectedDriver& d) { d.Func_EDGE_CkTran(); }, 15000},
        {"Func_HO", [](ProtectedDriver& d) { d.Func_HO("PCS", 512, 5); }, 9900},
        {"Func_HO same band", [](ProtectedDriver& d) { d.Func_HO("DCS", 512, 5); }, 0},
        {"Func_RelaseCall", [](ProtectedDriver& d) { d.Func_RelaseCall(); }, 3500},
        {"Func_PdataStop", [](ProtectedDriver& d) { d.Func_PdataStop(); }, 9900},
        {"Func_EDGE_Detach", [](ProtectedDriver& d) { d.Func_EDGE_Detach(); }, 1570000},
        {"Func_CheckConnStatus", [](ProtectedDriver& d) { d.Func_CheckConnStatus(); }, 9000},
        {"Func_CheckEDGECondition", [](ProtectedDriver& d) { d.Func_CheckEDGECondition(); }, 465000},
        {"Func_GetGsmBer", [&](ProtectedDriver& d) { d.Func_GetGsmBer(&value); }, 9900},
        {"Func_InitBerMeasure", [](ProtectedDriver& d) { d.Func_InitBerMeasure(); }, 150000},
        {"Func_FetchBerValue", [&](ProtectedDriver& d) { d.Func_FetchBerValue(&value); }, 12000},
        {"Func_GetGsmRxReport", [&](ProtectedDriver& d) { d.Func_GetGsmRxReport(&value); }, 3000},
        {"Func_GetBler", [&](ProtectedDriver& d) { d.Func_GetBler(&value); }, 0},
    };
    const sim::bus::ResponderDevice::Responder testers[] = {Silent, Unhelpful, SilentQueue};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        unsigned long long longest = 0;
        for (const auto& responder : testers) {
            ASSERT_EQ(driver->Func_Connect(0), 1);
            Respond(responder);
            ProtectedDriver fresh(manager);
            const unsigned long long start = sim::bus::Now();
            row.member(fresh);
            longest = std::max(longest, sim::bus::Now() - start);
        }
        EXPECT_EQ(longest, row.mostMs);
    }
}

}  // namespace
