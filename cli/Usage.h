#pragma once
// What the program tells a user about its command line: the line a usage
// error ends with, pointing at the help of the subcommand that was given, and
// in each subcommand's help the program's options it takes (those stand on
// the program and would otherwise show in `talvane --help` only).

#include <CLI/CLI.hpp>

#include <string>

namespace talvane_cli {

// "talvane demo --help", "talvane trace show --help", or "talvane --help"
// when no subcommand was given: the deepest subcommand the parse reached.
std::string HelpCommand(const CLI::App& app);

// Adds to the help of every subcommand the program options it takes, each
// with its description as the program gives it.
void ListProgramOptions(CLI::App& app);

}  // namespace talvane_cli
