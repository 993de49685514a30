#pragma once
// The store's own rows of the results table: add, status, forward.

#include "ResultsCommand.h"

namespace talvane_cli {

ResultsRun SetUpAdd(CLI::App& command, const ResultsContext& context);
ResultsRun SetUpStatus(CLI::App& command, const ResultsContext& context);
ResultsRun SetUpForward(CLI::App& command, const ResultsContext& context);

}  // namespace talvane_cli
