#pragma once
// Where the shell's command lines come from: a terminal, with line editing and
// a history file where the platform has a line editor (libedit), or a pipe or
// file, one command a line.

#include <cstddef>
#include <memory>
#include <string>

namespace talvane_cli {

class ShellInput {
public:
    virtual ~ShellInput() = default;
    // The next line, without its line feed; false at the end of the input.
    virtual bool Next(const char* prompt, std::string& line) = 0;
};

// Reads and, at the end, writes the history file (none when historyFile is
// empty), keeping its last historyLines lines.
std::unique_ptr<ShellInput> MakeTerminalInput(const std::string& historyFile, std::size_t historyLines);
std::unique_ptr<ShellInput> MakePipeInput();

}  // namespace talvane_cli
