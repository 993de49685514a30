#pragma once
// The bus-trace commands of the talvane program: `talvane trace show FILE`
// (a trace of the trace driver as a table, or CSV or JSON for other tools) and
// `talvane replay FILE` (a recording played against itself through the replay
// driver's matching, and how many calls it holds). Each registers itself on
// the program's command line and runs when chosen.

#include <CLI/CLI.hpp>

#include <string>

namespace talvane_cli {

class TraceShowCommand {
public:
    explicit TraceShowCommand(CLI::App& app);
    bool Chosen() const;
    // Exit status: 0 shown, 1 the file cannot be read or is no trace.
    int Run() const;

private:
    CLI::App* m_command = nullptr;
    std::string m_file;
    bool m_errors = false;
    bool m_csv = false;
    bool m_json = false;
};

class ReplayCommand {
public:
    explicit ReplayCommand(CLI::App& app);
    bool Chosen() const;
    // Exit status: 0 the recording replays to its own results, 1 it does not,
    // 2 it cannot be read or is no trace.
    int Run() const;

private:
    CLI::App* m_command = nullptr;
    std::string m_file;
};

}  // namespace talvane_cli
