// Status pacing against the simulated tester, in virtual time: a plan of the
// signalling driver's members (a GSM call and its bit error ratio, an EGPRS
// attach, transfer, measurement, handover checks and detach) under every
// scenario and a few seeds, once with pacing off and once at the default
// 20 ms. Paced, every member gives the same result and values, sleeps no
// longer in total than unpaced (its ceiling), and only sends more status
// queries; where the handset never reaches the state, the member waits out
// the whole of its ceiling.

#include <talvane/TalvaneDLL.h>

#include <SimTester.h>

#include "BusTest.h"

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using talvane_test::BusTest;

namespace {

struct Step {
    const char* name;
    std::function<std::string(GSMWT4400&)> run;  // the result and values, as text
};

std::string Number(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

const std::vector<Step>& Plan()
{
    static const std::vector<Step> steps = {
        {"Func_Connect", [](GSMWT4400& g) { return std::to_string(g.Func_Connect(0)); }},
        {"Set_Instrument_Sys GSM",
         [](GSMWT4400& g) { return std::to_string(g.Func_Set_Instrument_Sys(SYST_GSM_9001800, 62, -70.0f)); }},
        {"Func_GSM_Connect", [](GSMWT4400& g) { return std::to_string(g.Func_GSM_Connect()); }},
        {"Func_GetGsmBer",
         [](GSMWT4400& g) {
             float ber = -1.0f;
             return std::to_string(g.Func_GetGsmBer(&ber)) + " " + Number(ber);
         }},
        {"Func_RelaseCall",
         [](GSMWT4400& g) {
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
        {"Func_CkTran", [](GSMWT4400& g) { return std::to_string(g.Func_CkTran()); }},
        {"Func_PdataStop", [](GSMWT4400& g) { return std::to_string(g.Func_PdataStop()); }},
        {"Func_EDGE_Detach", [](GSMWT4400& g) { return std::to_string(g.Func_EDGE_Detach()); }},
    };
    return steps;
}

struct StepRun {
    std::string outcome;
    unsigned long slept;  // the library's sleeps, in ms
    std::size_t queries;  // status queries sent
};

// The milliseconds of the transcript's sleep lines and its status queries.
void Tally(const std::vector<std::string>& lines, unsigned long& slept, std::size_t& queries)
{
    slept = 0;
    queries = 0;
    for (const std::string& line : lines) {
        if (line.rfind("sleep", 0) == 0)
            slept += std::strtoul(line.c_str() + line.find(' ') + 1, nullptr, 10);
        else if (line.rfind("ibwrt", 0) == 0 && line.find("COND?") != std::string::npos)
            ++queries;
    }
}

class StatusPacing : public BusTest {
protected:
    void TearDown() override
    {
        TalvaneSetStatusPacing(0);
        BusTest::TearDown();
    }

    std::vector<StepRun> RunPlan(const sim::Scenario& scenario, unsigned long pacing)
    {
        simbus::Reset();
        TalvaneSetStatusPacing(pacing);
        tester.reset();
        auto device = sim::AttachTester(scenario);
        CGpibManager* manager = TalvaneCreateGpibManager();
        std::vector<StepRun> runs;
        {
            GSMWT4400 gsm(manager);
            for (const Step& step : Plan()) {
                Forget();
                StepRun run;
                run.outcome = step.run(gsm);
                Tally(Transcript(), run.slept, run.queries);
                runs.push_back(run);
            }
        }
        TalvaneDestroyGpibManager(manager);
        return runs;
    }
};

TEST_F(StatusPacing, EveryScenarioGivesTheSameResultsWithinTheSameSleeps)
{
    for (const auto& entry : sim::ScenarioList()) {
        for (std::uint32_t seed : {1u, 7u, 2024u}) {
            sim::Scenario scenario;
            ASSERT_TRUE(sim::ScenarioByName(entry.first, scenario));
            scenario.seed = seed;
            const std::vector<StepRun> plain = RunPlan(scenario, 0);
            const std::vector<StepRun> paced = RunPlan(scenario, TALVANE_STATUS_PACING_DEFAULT);
            ASSERT_EQ(plain.size(), paced.size());
            for (std::size_t i = 0; i < plain.size(); ++i) {
                SCOPED_TRACE(entry.first + ", seed " + std::to_string(seed) + ", " + Plan()[i].name);
                EXPECT_EQ(paced[i].outcome, plain[i].outcome);
                EXPECT_LE(paced[i].slept, plain[i].slept);
                EXPECT_GE(paced[i].queries, plain[i].queries);
            }
        }
    }
}

// A handset that never sets up the call or never attaches: the paced wait
// runs to the whole ceiling, in more queries.
TEST_F(StatusPacing, HandsetThatNeverAnswersWaitsOutTheCeiling)
{
    struct Case {
        const char* scenario;
        std::size_t step;
    };
    for (const Case c : {Case{"no-call", 2}, Case{"no-attach", 6}}) {
        SCOPED_TRACE(c.scenario);
        sim::Scenario scenario;
        ASSERT_TRUE(sim::ScenarioByName(c.scenario, scenario));
        const std::vector<StepRun> plain = RunPlan(scenario, 0);
        const std::vector<StepRun> paced = RunPlan(scenario, TALVANE_STATUS_PACING_DEFAULT);
        EXPECT_EQ(paced[c.step].outcome, "0");
        EXPECT_EQ(paced[c.step].slept, plain[c.step].slept);
        EXPECT_GT(paced[c.step].queries, plain[c.step].queries);
    }
}

// Paced, a normal plan sleeps less: the waits end once the handset is there.
TEST_F(StatusPacing, NormalHandsetEndsTheWaitsEarly)
{
    sim::Scenario scenario;
    const std::vector<StepRun> plain = RunPlan(scenario, 0);
    const std::vector<StepRun> paced = RunPlan(scenario, 20);
    unsigned long plainTotal = 0;
    unsigned long pacedTotal = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        plainTotal += plain[i].slept;
        pacedTotal += paced[i].slept;
    }
    EXPECT_LT(pacedTotal, plainTotal);
}

}  // namespace
