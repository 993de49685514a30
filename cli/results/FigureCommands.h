#pragma once
// The line's figures as subcommands of `talvane results`: yield, cpk,
// failures, drift (each a table, or --json, or --csv), rejudge under another
// limit file, and the line's page. The results frame registers them and says
// how the store is opened; each command scans the store once or twice and
// prints what it computed.

#include "Program.h"

#include <Store.h>

#include <functional>
#include <memory>

namespace talvane_cli {

// Opens the store the command line names; null when it cannot be opened,
// the reason printed on standard error.
using OpenStore = std::function<std::unique_ptr<talvane_results::Store>()>;

// The exit statuses of the figures: as the other results subcommands.
enum FigureExit { kFiguresDone = 0, kFiguresCannotOpen = 2 };

void AddFigureCommands(CLI::App& results, Program& program, OpenStore open);

}  // namespace talvane_cli
