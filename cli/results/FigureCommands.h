#pragma once
// The line's figures, rows of the results table: yield, cpk, failures,
// drift (each a table, or --json, or --csv), rejudge under another limit
// file, and the line's page. Each scans the store once or twice (read only)
// and prints what it computed.

#include "ResultsCommand.h"

namespace talvane_cli {

ResultsRun SetUpYield(CLI::App& command, const ResultsContext& context);
ResultsRun SetUpCpk(CLI::App& command, const ResultsContext& context);
ResultsRun SetUpFailures(CLI::App& command, const ResultsContext& context);
ResultsRun SetUpDrift(CLI::App& command, const ResultsContext& context);
ResultsRun SetUpRejudge(CLI::App& command, const ResultsContext& context);
ResultsRun SetUpPage(CLI::App& command, const ResultsContext& context);

}  // namespace talvane_cli
