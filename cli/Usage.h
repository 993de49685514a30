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

// A word given where a subcommand was wanted ("talvane idnn", "talvane trace
// shw x", "talvane --bogus") said as what it is: the word, and the subcommand
// within two letters' edit of it, else the subcommands there are. Empty when
// the parse that failed did not stop at such a word.
std::string UnknownWordText(const CLI::App& program);

// Adds to the help of every subcommand the program options it takes, each
// with its description as the program gives it.
void ListProgramOptions(CLI::App& app);

}  // namespace talvane_cli
