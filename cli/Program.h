#pragma once
// The talvane program's options and its subcommands. The options stand on the
// program once and are taken before or after the subcommand (`talvane --sim
// idn` and `talvane idn --sim` are the same); each subcommand is one Add
// function that registers it with its own options and a callback, which leaves
// its exit status in the Program.

#include "ExitCodes.h"

#include <CLI/CLI.hpp>

#include <initializer_list>
#include <string>

namespace talvane_cli {

class Session;

struct ProgramOptions {
    int address = 4;
    bool sim = false;
    std::string scenario = "normal";
    unsigned seed = 1;
    bool realTime = false;
    bool transcript = false;
    bool json = false;
};

struct Program {
    ProgramOptions options;
    int status = kDone;
};

// idn, write, query and read: one line to the tester, its reply printed.
void AddLineCommands(CLI::App& app, Program& program);
// scenarios: the simulated station's scenarios.
void AddScenariosCommand(CLI::App& app, Program& program);
// demo: the production-test plan on the simulated station.
void AddDemoCommand(CLI::App& app, Program& program);
// shell: an interactive session with the tester.
void AddShellCommand(CLI::App& app, Program& program);
// trace show: a bus trace of the trace driver as a table, CSV or JSON.
void AddTraceShowCommand(CLI::App& app, Program& program);
// replay: a recorded bus trace played against itself, and its calls counted.
void AddReplayCommand(CLI::App& app, Program& program);

// For a subcommand that does not take some of the program's options: a usage
// error naming those of them that the command line gave, rather than their
// being silently ignored.
void RefuseProgramOptions(const CLI::App& app, std::initializer_list<const char*> names);

// line: a simulated production line into the results store.
void AddSimulatedLineCommand(CLI::App& app, Program& program);

// serve: the simulated tester on a TCP port.
void AddServeCommand(CLI::App& app, Program& program);

// results: the line's store (cli/results; in a build without the store, one
// line that says so).
void AddResultsCommand(CLI::App& app, Program& program);

// Starts the simulated station when the options ask for it and opens the
// tester at their address. kDone when open; otherwise the exit status, with
// the reason on standard error.
int OpenTester(const ProgramOptions& options, Session& session);

}  // namespace talvane_cli
