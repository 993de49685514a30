// Running the demo plan and reporting it.

#include "Demo.h"

#include "BusFaces.h"
#include "DemoPlan.h"
#include "Program.h"
#include "Progress.h"
#include "Results.h"
#include "Simulation.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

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
    if (!StartSimulation(simulation, error) ||
        (!options.recordFile.empty() && !RecordBusTo(options.recordFile, error)) ||
        (!options.replayFile.empty() && !ReplayBusFrom(options.replayFile, error))) {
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

void AddDemoCommand(CLI::App& app, Program& program)
{
    CLI::App* demo =
        app.add_subcommand("demo", "run a production-test plan of a simulated handset and print its results");
    demo->footer(
        "On the simulated tester at GPIB address 4, through the flat functions, CTalvaneTool and GSMWT4400:\n"
        "connect and identify; non-signalling calibration (generator, analyser, coupling-loss table, transmit\n"
        "power over GSM 900 PCL 5-19, phase error); a GSM call (phase and frequency error, power versus time\n"
        "and level, ORFS, BER, RX level); an EGPRS packet connection (attach, transfer, EMA, power versus\n"
        "level and time, handover to PCS 1900); release and disconnect. Each result is checked against the\n"
        "GSM conformance limit the program states (3GPP TS 45.005 and TS 45.008). The simulated station\n"
        "takes the program's --scenario and --seed.\n" +
        ExitTable(ExitOf::Demo));
    const auto options = std::make_shared<DemoOptions>();
    demo->add_flag("--fast", options->fast, "run in virtual time: the tester's waits take no real time");
    demo->add_option("--json", options->jsonFile, "write the results to this file as JSON");
    demo->add_option("--trace", options->traceFile, "write the bus transcript to this file");
    CLI::Option* record = demo->add_option(
        "--record", options->recordFile, "record the run's driver calls to this file through the trace driver");
    demo->add_option("--replay", options->replayFile,
                     "play a recording back through the replay driver in place of the simulated station")
        ->excludes(record);
    // The demo's tester is the simulated one at address 4, in virtual time with
    // --fast; its results go to the --json file.
    demo->callback([&app, &program, options] {
        RefuseProgramOptions(app, {"--address", "--sim", "--real-time", "--transcript", "--json"});
        options->scenario = program.options.scenario;
        options->seed = program.options.seed;
        program.status = RunDemo(*options);
    });
}

}  // namespace talvane_cli
