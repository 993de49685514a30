#pragma once
// Where the shell's command lines come from: a terminal, with line editing and
// a history file where the platform has a line editor (libedit), or a pipe or
// file, one command a line. On a terminal Ctrl-C cancels the line being typed
// and, while a command runs, asks it to stop after the bus call in progress;
// the shell goes on.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace talvane_cli {

class ShellInput {
public:
    virtual ~ShellInput() = default;
    // The next line, without its line feed; false at the end of the input.
    // A line cancelled with Ctrl-C is given as an empty line.
    virtual bool Next(const char* prompt, std::string& line) = 0;
    // Keeps the line in the history, and in the history file at once, so that
    // a session that ends any way leaves what was typed; the lines other
    // shells added to the file meanwhile stay in it.
    virtual void Remember(const std::string& line) { (void)line; }
};

// Reads the history file (none when historyFile is empty), keeping its last
// historyLines lines; Tab completes the words in completions.
std::unique_ptr<ShellInput> MakeTerminalInput(const std::string& historyFile, std::size_t historyLines,
                                              std::vector<std::string> completions);
std::unique_ptr<ShellInput> MakePipeInput();

// True once Ctrl-C came since the last call (which clears it): a command in
// progress stops before its next bus call. Always false from a pipe.
bool TakeInterrupt();

}  // namespace talvane_cli
