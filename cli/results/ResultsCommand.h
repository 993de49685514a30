#pragma once
// talvane results: the frame of the line's store commands. The frame holds
// what every subcommand shares (--store and TALVANE_RESULTS, --queue, the
// program's --json), turns a StoreError into its one line and exit status
// (2), and registers the subcommands from one table, a row each:
//
//   {"yield", "first-pass and final yield of the runs", SetUpYield},
//
// where SetUpYield(CLI::App& command, const ResultsContext& context) adds
// the subcommand's options to command and returns what runs it (after the
// command line is parsed), which gives the exit status (ResultsExit).

#include "Program.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace talvane_cli {

struct ResultsContext {
    std::string store;     // --store as given (empty: TALVANE_RESULTS, else talvane-results.db)
    std::string queue;     // --queue as given (empty: talvane-queue.db)
    const Program* program = nullptr;  // the program's options (--json)

    // Where the store is: --store, else TALVANE_RESULTS, else the default.
    std::string StoreWhere() const;
    std::string QueuePath() const;
};

using ResultsRun = std::function<int()>;
using ResultsSetUp = ResultsRun (*)(CLI::App& command, const ResultsContext& context);

struct ResultsSubcommand {
    const char* name;
    const char* help;
    ResultsSetUp setUp;
};

// One line on standard error, "talvane results: LINE".
void SayResults(const std::string& line);

}  // namespace talvane_cli
