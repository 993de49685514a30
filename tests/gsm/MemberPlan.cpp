// The plan of the signalling driver's members.

#include "MemberPlan.h"

#include <tests/support/BusTest.h>

#include <sim/tester/SimTester.h>

#include <sstream>

namespace talvane_test {
namespace {

// Stream output drops trailing zeros, so -1 stays "-1", where std::to_string would give
// "-1.000000".
std::string Number(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

}  // namespace

// Built once, on the first call, so the returned reference stays valid. The order is part of the
// plan: all steps run on one driver, and each meets the state left by those before it, as with the
// second system setting after the release of the GSM call.
const std::vector<MemberStep>& MemberPlan()
{
    static const std::vector<MemberStep> steps = {
        {"Func_Connect", [](GSMWT4400& g) { return std::to_string(g.Func_Connect(0)); }},
        {"Set_Instrument_Sys GSM",
         [](GSMWT4400& g) { return std::to_string(g.Func_Set_Instrument_Sys(SYST_GSM_9001800, 62, -70.0f)); }},
        {"Func_GSM_Connect", [](GSMWT4400& g) { return std::to_string(g.Func_GSM_Connect()); }},
        {"Func_GetGsmBer",
         [](GSMWT4400& g) {
             // Starts at -1, so the outcome shows whether the member wrote a value.
             float ber = -1.0f;
             return std::to_string(g.Func_GetGsmBer(&ber)) + " " + Number(ber);
         }},
        {"Func_RelaseCall",
         [](GSMWT4400& g) {
             // There is no result to record, so the outcome is empty and only the lines and the
             // bus time describe this step.
             g.Func_RelaseCall();
             return std::string();
         }},
        {"Set_Instrument_Sys EGPRS",
         [](GSMWT4400& g) { return std::to_string(g.Func_Set_Instrument_Sys(SYST_EGPRS_9001800, 62, -70.0f)); }},
        {"Func_CkAtt", [](GSMWT4400& g) { return std::to_string(g.Func_CkAtt()); }},
        {"Func_EDGE_CkTran", [](GSMWT4400& g) { return std::to_string(g.Func_EDGE_CkTran()); }},
        {"Func_GetPvl",
         [](GSMWT4400& g) {
             float pvl = -1.0f;
             return std::to_string(g.Func_GetPvl(&pvl)) + " " + Number(pvl);
         }},
        {"Func_CheckEDGECondition",
         [](GSMWT4400& g) {
             g.Func_CheckEDGECondition();
             return std::string();
         }},
        {"Func_HO PCS1900", [](GSMWT4400& g) { return std::to_string(g.Func_HO(CString("PCS1900"), 661, 5)); }},
        {"Func_CkTran", [](GSMWT4400& g) { return std::to_string(g.Func_CkTran()); }},
        {"Func_PdataStop", [](GSMWT4400& g) { return std::to_string(g.Func_PdataStop()); }},
        {"Func_EDGE_Detach", [](GSMWT4400& g) { return std::to_string(g.Func_EDGE_Detach()); }},
    };
    return steps;
}

// Starts from a reset bus, with pacing, clock and tester in place before the manager is created.
// Every step runs whatever the earlier ones returned, so the result has one entry per step, in
// plan order.
std::vector<MemberRun> RunMemberPlan(const sim::Scenario& scenario, unsigned long pacing)
{
    sim::bus::Reset();
    TalvaneSetStatusPacing(pacing);
    // A fresh clock: no query's turnaround known yet.
    TalvaneSetClockHook(&BusClock, nullptr);
    auto device = sim::AttachTester(scenario);
    CGpibManager* manager = TalvaneCreateGpibManager();
    std::vector<MemberRun> runs;
    {
        // The inner block ends the driver's life before the manager it points to is destroyed.
        GSMWT4400 gsm(manager);
        for (const MemberStep& step : MemberPlan()) {
            // Cleared before every step, so that each run holds only its own lines.
            sim::bus::ClearTranscript();
            MemberRun run;
            // The bus clock runs on across steps, so a step's time is the difference between two
            // readings.
            const unsigned long long began = sim::bus::Now();
            run.outcome = step.run(gsm);
            run.busMs = sim::bus::Now() - began;
            run.lines = sim::bus::Transcript();
            runs.push_back(run);
        }
    }
    TalvaneDestroyGpibManager(manager);
    return runs;
}

}  // namespace talvane_test
