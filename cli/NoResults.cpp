// talvane results in a build without the results store: the subcommand is
// there, takes whatever follows it, and says in one line why it cannot run.

#include "NoStore.h"
#include "Program.h"

#include <cstdio>

namespace talvane_cli {

void AddResultsCommand(CLI::App& app, Program& program)
{
    CLI::App* results = app.add_subcommand("results", "the line's results store (not in this build)");
    // Whatever follows is the store's, which this build has not: taken here,
    // not handed back to the program's options.
    results->fallthrough(false);
    results->allow_extras();
    results->prefix_command();
    results->footer(ExitTable(ExitOf::Results));
    results->callback([&program] {
        std::fprintf(stderr, "talvane results: %s\n", kNoResultsStore);
        program.status = kResultsUnusable;
    });
}

}  // namespace talvane_cli
