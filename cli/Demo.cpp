// Running the demo plan and reporting it.

#include "Demo.h"

#include "DemoPlan.h"
#include "Progress.h"
#include "Results.h"
#include "Simulation.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace talvane_cli {
namespace {

constexpr int kDemoAddress = 4;  // the flat functions talk to address 4 only

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (file)
        return true;
    std::cerr << "talvane: cannot write " << path << "\n";
    return false;
}

std::string TranscriptText()
{
    std::string text;
    for (const std::string& line : SimulationTranscript())
        text += line + "\n";
    return text;
}

}  // namespace

int RunDemo(const DemoOptions& options)
{
    SimulationOptions simulation;
    simulation.scenario = options.scenario;
    simulation.seed = options.seed;
    simulation.address = kDemoAddress;
    simulation.realTime = !options.fast;
    std::string error;
    if (!StartSimulation(simulation, error)) {
        std::cerr << "talvane: " << error << "\n";
        return kDemoNotDone;
    }

    std::printf("talvane demo: production test of a simulated handset (scenario %s, seed %u%s)\n",
                options.scenario.c_str(), options.seed, options.fast ? ", virtual time" : "");
    std::fflush(stdout);
    PlanOutcome outcome;
    {
        Progress progress(IsTerminal(stdout));
        PlanHooks hooks{&SimulationHandsetLevel, &SimulationNow, &SimulationPass};
        outcome = RunPlan(hooks, progress);
    }
    const unsigned long long busMs = SimulationNow();
    const RunSummary summary = Summarise(outcome.results);

    if (!outcome.identity.empty())
        std::printf("tester: %s\n", outcome.identity.c_str());
    std::printf("\n%s\n", FormatTable(outcome.results).c_str());
    if (!outcome.done)
        std::printf("NOT DONE: the tester did not answer the connection\n");
    else
        std::printf("%s", FormatSummary(summary, busMs).c_str());
    std::fflush(stdout);

    bool written = true;
    if (!options.jsonFile.empty()) {
        const nlohmann::json report = {
            {"program", "talvane demo"},
            {"scenario", options.scenario},
            {"seed", options.seed},
            {"virtual_time", options.fast},
            {"tester", outcome.identity},
            {"done", outcome.done},
            {"passed", summary.passed},
            {"failed", summary.failed},
            {"verdict", !outcome.done ? "not done" : summary.failed == 0 ? "pass" : "fail"},
            {"bus_time_ms", busMs},
            {"results", ResultsJson(outcome.results)},
        };
        written = WriteFile(options.jsonFile, report.dump(2) + "\n") && written;
    }
    if (!options.traceFile.empty())
        written = WriteFile(options.traceFile, TranscriptText()) && written;

    if (!outcome.done || !written)
        return kDemoNotDone;
    return summary.failed == 0 ? kDemoPassed : kDemoFailed;
}

}  // namespace talvane_cli
