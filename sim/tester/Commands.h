#pragma once
// The command set of the simulated tester: a const table from header pattern
// to handler, plus a table of plain settings that answer their query form as
// well. RunCommand finds the row for a parsed command and runs it.

#include "ScpiParser.h"

#include <string>
#include <vector>

namespace sim {

class TesterModel;

// Runs one command. Returns 0 or the error code to queue; sets replied and
// the reply text when the command is a query that answers.
int RunCommand(TesterModel& model, const ScpiCommand& command, std::string& reply, bool& replied);

// Every header pattern of the command set, with "?" where only the query
// form exists and "[?]" where both do: for listings and tests.
std::vector<std::string> CommandHeaders();

}  // namespace sim
