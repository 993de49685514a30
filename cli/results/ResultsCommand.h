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

#include <cli/Program.h>

#include <results/Store.h>

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <string>

namespace talvane_cli {

struct ResultsContext {
    std::string store;     // --store as given (empty: TALVANE_RESULTS, else talvane-results.db)
    std::string queue;     // --queue as given (empty: talvane-queue.db)
    const Program* program = nullptr;  // the program's options (--json)

    // Where the store is: --store, else TALVANE_RESULTS, else the default.
    std::string StoreWhere() const;
    std::string QueuePath() const;
    // The store opened (throws StoreError, which the frame turns into its line
    // and status 2); the figures open it ReadOnly: a missing file is refused.
    std::unique_ptr<talvane_results::Store> OpenStore(talvane_results::Access access) const;
};

// The runs a figure is over, as its command line gives them: --station-name,
// --product, --limit-set NAME, --since and --until (ISO 8601; UTC unless a
// zone is given; a time that is none is a usage error).
struct FilterOptions {
    std::string stationName;
    std::string product;
    std::string limitSet;
    std::string since;
    std::string until;
    talvane_results::Filter ToFilter() const;
};
void AddFilterOptions(CLI::App& command, FilterOptions& options);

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
