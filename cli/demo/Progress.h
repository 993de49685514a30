#pragma once
// What a terminal shows while the demo runs: while a step waits on the
// tester, the step's name and how long it has run, on one line that is
// rewritten a few times a second and wiped when the step ends; and each
// step's rows of the results table as soon as the step ends, under the
// table's heading. Nothing at all when standard output is not a terminal (a
// log, a pipe, a test): there the table is printed whole at the end.

#include "Results.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talvane_cli {

// Whether the stream (stdout or stderr) is a terminal.
bool IsTerminal(std::FILE* stream);

class Progress {
public:
    explicit Progress(bool show);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Begin(const std::string& step);
    void End();
    // A line of its own above the table (the tester's identity).
    void Line(const std::string& text);
    // The rows of a step that has ended; the table's heading before the first.
    void Rows(const std::vector<Result>& rows);

private:
    void Tick();
    void Wipe();

    const bool m_show;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_step;
    std::chrono::steady_clock::time_point m_started;
    bool m_running = false;
    bool m_shown = false;
    bool m_headed = false;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace talvane_cli
