// talvane: talk to the phone tester from a shell through TalvaneDLL.
//
//   talvane idn                      the tester's identity
//   talvane write ":CONF:CSYS GSM"   send one command line
//   talvane query ":SYST:ERR?"       send one line and print the reply
//   talvane read                     print the reply the tester holds
//   talvane scenarios                the simulated station's scenarios
//   talvane demo [--fast]            a production-test plan on the simulated station
//   talvane trace show FILE          a bus trace of the trace driver as a table
//   talvane replay FILE              check a recorded trace replays to itself
//
// --sim runs against the simulated bus and tester instead of a GPIB driver,
// in virtual time unless --real-time is given. Exit status: 0 done, 1 the
// write or read failed, 2 the tester could not be opened, 3 the simulation
// could not start; usage errors as CLI11 gives them. The demo has its own
// statuses (Demo.h).

#include "Demo.h"
#include "Session.h"
#include "Simulation.h"
#include "TraceCommands.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

enum Exit { kDone = 0, kFailed = 1, kCannotOpen = 2, kNoSimulation = 3 };

struct Options {
    int address = 4;
    bool sim = false;
    std::string scenario = "normal";
    unsigned seed = 1;
    bool realTime = false;
    bool transcript = false;
    bool json = false;
    std::string line;
};

// One result, as a line of text or as one JSON object; on failure,
// failure says what went wrong in words for standard error.
void Report(const Options& options, const std::string& command, bool ok, const std::string* reply,
            const std::string& failure = std::string())
{
    if (options.json) {
        nlohmann::json result = {{"command", command}, {"ok", ok}, {"address", options.address}};
        if (!options.line.empty())
            result["line"] = options.line;
        if (reply)
            result["reply"] = *reply;
        if (options.transcript && options.sim)
            result["transcript"] = talvane_cli::SimulationTranscript();
        std::cout << result.dump() << "\n";
        return;
    }
    if (reply && ok)
        std::cout << *reply << "\n";
    if (!ok)
        std::cerr << "talvane: " << command << " failed: " << failure << "\n";
    if (options.transcript && options.sim)
        for (const std::string& entry : talvane_cli::SimulationTranscript())
            std::cerr << entry << "\n";
}

int ListScenarios(const Options& options)
{
    std::vector<std::pair<std::string, std::string>> list;
    std::string error;
    if (!talvane_cli::SimulationScenarios(list, error)) {
        std::cerr << "talvane: " << error << "\n";
        return kNoSimulation;
    }
    if (options.json) {
        nlohmann::json names = nlohmann::json::object();
        for (const auto& entry : list)
            names[entry.first] = entry.second;
        std::cout << names.dump() << "\n";
    } else {
        for (const auto& entry : list)
            std::printf("%-18s %s\n", entry.first.c_str(), entry.second.c_str());
    }
    return kDone;
}

int Run(const Options& options, const std::string& command)
{
    if (options.sim) {
        talvane_cli::SimulationOptions simulation;
        simulation.scenario = options.scenario;
        simulation.seed = options.seed;
        simulation.address = options.address;
        simulation.realTime = options.realTime;
        std::string error;
        if (!talvane_cli::StartSimulation(simulation, error)) {
            std::cerr << "talvane: " << error << "\n";
            return kNoSimulation;
        }
    }
    talvane_cli::Session session;
    if (!session.Open(options.address)) {
        if (options.json)
            Report(options, "open", false, nullptr);
        std::cerr << "talvane: cannot open the tester at GPIB address " << options.address
                  << " (no GPIB driver or board? TALVANE_GPIB_LIBRARY names the driver library; --sim uses the simulated one)\n";
        return kCannotOpen;
    }
    const std::string where = "the tester at GPIB address " + std::to_string(options.address);
    std::string reply;
    std::string failure;
    bool ok = true;
    if (command == "idn" || command == "write" || command == "query") {
        ok = session.Write(command == "idn" ? "*IDN?" : options.line);
        if (!ok)
            failure = where + " did not take the line (not listening, or no device there)";
    }
    const bool reads = command != "write";
    if (ok && reads) {
        ok = session.Read(reply);
        if (!ok)
            failure = "no reply from " + where + " within the bus time-out";
    }
    Report(options, command, ok, reads ? &reply : nullptr, failure);
    return ok ? kDone : kFailed;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"talvane: talk to the GSM/GPRS/EGPRS phone tester over GPIB through TalvaneDLL"};
    Options options;
    app.add_option("--address", options.address, "GPIB primary address of the tester")
        ->check(CLI::Range(0, 30))
        ->capture_default_str();
    app.add_flag("--sim", options.sim, "use the simulated bus and tester instead of a GPIB driver");
    app.add_option("--scenario", options.scenario, "with --sim: how the simulated station behaves (see: scenarios)")
        ->capture_default_str();
    app.add_option("--seed", options.seed, "with --sim: seed of the simulated measurement noise")->capture_default_str();
    app.add_flag("--real-time", options.realTime, "with --sim: let waits and handset delays take real time");
    app.add_flag("--transcript", options.transcript, "with --sim: print the bus transcript (to standard error)");
    app.add_flag("--json", options.json, "print the result as one JSON object");

    app.add_subcommand("idn", "ask the tester's identity (*IDN?)");
    CLI::App* write = app.add_subcommand("write", "send one command line");
    write->add_option("LINE", options.line, "the command line, sent as given")->required();
    CLI::App* query = app.add_subcommand("query", "send one command line and print the reply");
    query->add_option("LINE", options.line, "the command line, sent as given")->required();
    app.add_subcommand("read", "read and print the reply the tester holds");
    app.add_subcommand("scenarios", "list the scenarios of the simulated station");

    talvane_cli::DemoOptions demo;
    CLI::App* demoCommand =
        app.add_subcommand("demo", "run a production-test plan of a simulated handset and print its results");
    demoCommand->footer(
        "On the simulated tester at GPIB address 4, through the flat functions, CTalvaneTool and GSMWT4400:\n"
        "connect and identify; non-signalling calibration (generator, analyser, coupling-loss table, transmit\n"
        "power over GSM 900 PCL 5-19, phase error); a GSM call (phase and frequency error, power versus time\n"
        "and level, ORFS, BER, RX level); an EGPRS packet connection (attach, transfer, EMA, power versus\n"
        "level and time, handover to PCS 1900); release and disconnect. Each result is checked against the\n"
        "GSM conformance limit the program states (3GPP TS 45.005 and TS 45.008).\n"
        "Exit status: 0 all passed, 1 a check or measurement failed, 2 the run could not be done.");
    demoCommand->add_flag("--fast", demo.fast, "run in virtual time: the tester's waits take no real time");
    demoCommand->add_option("--json", demo.jsonFile, "write the results to this file as JSON");
    demoCommand->add_option("--trace", demo.traceFile, "write the bus transcript to this file");
    demoCommand->add_option("--scenario", demo.scenario, "how the simulated station behaves (see: scenarios)")
        ->capture_default_str();
    demoCommand->add_option("--seed", demo.seed, "seed of the simulated handset and noise")->capture_default_str();
    talvane_cli::TraceShowCommand traceShow(app);
    talvane_cli::ReplayCommand replay(app);
    app.require_subcommand(1);
    app.footer("Exit status: 0 done, 1 the write or read failed, 2 the tester could not be opened, 3 the simulated\n"
               "station could not start; usage errors 100 and above. For the demo: talvane demo --help.");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        // One line: what was wrong with the command line.
        std::cerr << "talvane: " << error.what() << " (see: talvane --help)\n";
        return error.get_exit_code();
    }

    if (traceShow.Chosen())
        return traceShow.Run();
    if (replay.Chosen())
        return replay.Run();
    const std::string command = app.get_subcommands().front()->get_name();
    if (command == "scenarios")
        return ListScenarios(options);
    if (command == "demo")
        return talvane_cli::RunDemo(demo);
    return Run(options, command);
}
