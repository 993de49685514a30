// talvane results: the frame and its table of subcommands.

#include "ResultsCommand.h"

#include "FigureCommands.h"
#include "StoreCommands.h"

#include <results/Deliver.h>
#include <results/Store.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace talvane_cli {
namespace {

// The subcommands of `talvane results`, a row each.
const ResultsSubcommand kResultsSubcommands[] = {
    {"add", "store record files written by any host program (schema 1 or 2)", SetUpAdd},
    {"status", "what waits in the station's queue for the line's server, and since when", SetUpStatus},
    {"forward", "forward what waits in the queue to the line's server now", SetUpForward},
    {"yield", "first-pass and final yield, retests, and yield by hour", SetUpYield},
    {"cpk", "n, mean, standard deviation, Cp and Cpk of each measurement and limit set", SetUpCpk},
    {"failures", "the Pareto of failing measurements and of the errors of entries that did not measure",
     SetUpFailures},
    {"drift", "each station's mean against the stations not named (|z| > 4 named, one at a time), and by hour", SetUpDrift},
    {"rejudge", "the yield the stored runs would have had under another limit file; nothing stored changes",
     SetUpRejudge},
    {"page", "the line's page: yield by hour, the failure Pareto, histograms with limits and Cpk, drift",
     SetUpPage},
};

}  // namespace

// Three sources are tried in order of how specific they are, and nothing is cached, so each call
// reads the option and the environment afresh. With no --store and TALVANE_RESULTS=/data/a.db the
// result is /data/a.db; with --store b.db as well it is b.db.
std::string ResultsContext::StoreWhere() const
{
    if (!store.empty())
        return store;
    // getenv gives null for an unset variable, so the pointer is tested before its first
    // character. A variable set to the empty string counts as unset and falls through to the
    // default.
    const char* fromEnvironment = std::getenv("TALVANE_RESULTS");
    if (fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return talvane_results::kDefaultStore;
}

std::string ResultsContext::QueuePath() const
{
    return queue.empty() ? talvane_results::kDefaultQueue : queue;
}

// The path is resolved at the moment of opening, so this belongs in a subcommand's run, after
// parsing has filled in --store.
std::unique_ptr<talvane_results::Store> ResultsContext::OpenStore(talvane_results::Access access) const
{
    return talvane_results::Store::Open(StoreWhere(), access);
}

// Standard error keeps these lines out of standard output, where the figures and the JSON of
// status go.
void SayResults(const std::string& line)
{
    std::cerr << "talvane results: " << line << "\n";
}

void AddResultsCommand(CLI::App& app, Program& program)
{
    CLI::App* results = app.add_subcommand("results", "the line's results store: records in, the line's figures out");
    // Exactly one subcommand must be given; a bare "talvane results" is a usage error.
    results->require_subcommand(1);
    results->footer(
        "The store is a SQLite file (one per station) or the line's PostgreSQL server,\n"
        "postgresql://USER@HOST:PORT/DB, whose password comes from ~/.pgpass or PGPASSFILE\n"
        "and never stands in the URL. Without --store, TALVANE_RESULTS names it, else\n"
        "talvane-results.db in the working folder.\n\n" +
        ExitTable(ExitOf::Results));
    // CLI11 writes the parsed --store and --queue into this object after this function has
    // returned, so it lives on the heap and is shared by the callbacks.
    const auto context = std::make_shared<ResultsContext>();
    context->program = &program;
    results->add_option("--store", context->store,
                        "a SQLite file or postgresql://USER@HOST:PORT/DB (default: TALVANE_RESULTS, else "
                        "talvane-results.db)");
    results->add_option("--queue", context->queue, "the station's queue for a server store (default talvane-queue.db)");
    for (const ResultsSubcommand& row : kResultsSubcommands) {
        CLI::App* command = results->add_subcommand(row.name, row.help);
        command->footer(ExitTable(ExitOf::Results));
        // The set-up runs now, before parsing, and may only declare options and keep a reference
        // to the context. The run it returns reads the values later.
        const auto run = std::make_shared<ResultsRun>(row.setUp(*command, *context));
        // The context lives as long as the callbacks that the set-ups' runs
        // are kept in, which refer to it.
        command->callback([&app, &program, run, context] {
            RefuseProgramOptions(app, {"--address", "--sim", "--scenario", "--seed", "--real-time",
                                            "--transcript"});
            try {
                // Whatever the run returns becomes the program's status. Only a StoreError is
                // turned into a line and a status here; any other exception passes on to the
                // caller of the parse.
                program.status = (*run)();
            } catch (const talvane_results::StoreError& error) {
                SayResults(error.what());
                // Refused is kept apart from every other kind, so that a script can tell rejected
                // input from a store that could not be used.
                program.status = error.kind() == talvane_results::StoreError::Kind::Refused ? kResultsRefused
                                                                                             : kResultsUnusable;
            }
        });
    }
}

}  // namespace talvane_cli
