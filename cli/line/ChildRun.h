#pragma once
// One run of the simulated line as a process of its own: the talvane
// program itself, run with its arguments and a few more settings in its
// environment, its standard output thrown away and its standard error kept in
// a file, waited for to its exit status. A process a run, because the
// simulated station reads its settings once a process and the library serves
// one thread at a time.

#include <string>
#include <utility>
#include <vector>

namespace talvane_cli {

// The path of the running program; empty with the reason when it cannot be found.
std::string ThisProgram(std::string& error);

// Runs the program with the arguments (argument 0 is its path) and the
// environment with those variables set; its standard error into errorFile.
// The exit status, or -1 with the reason when it could not be started or
// did not exit of itself.
int RunChild(const std::vector<std::string>& arguments, const std::vector<std::pair<std::string, std::string>>& settings,
             const std::string& errorFile, std::string& error);

}  // namespace talvane_cli
