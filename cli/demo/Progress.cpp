// The step line on the terminal, drawn by a thread of its own while the
// library holds the main thread in a wait.

#include "Progress.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace talvane_cli {
namespace {

constexpr auto kRefresh = std::chrono::milliseconds(100);
constexpr double kShowAfterSeconds = 0.3;  // a step done at once leaves no trace
// Has to cover the widest usual step line, or Wipe leaves remains: 2 blanks, 60 for the name, 1
// blank, 6 for the seconds and " s" make 71. It also has to fit on one terminal row, because a
// carriage return goes back only to the start of the current row.
constexpr int kLineWidth = 79;

}  // namespace

bool IsTerminal(std::FILE* stream)
{
#if defined(_WIN32)
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

Progress::Progress(bool show) : m_show(show)
{
    // Started in the body, when the members that Tick uses are all initialised.
    if (m_show)
        m_thread = std::thread([this] { Tick(); });
}

Progress::~Progress()
{
    if (!m_show)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    // Wakes Tick at once instead of after the rest of its 100 ms wait.
    m_wake.notify_all();
    m_thread.join();
}

void Progress::Begin(const std::string& step)
{
    if (!m_show)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_step = step;
    m_started = std::chrono::steady_clock::now();
    m_running = true;
}

void Progress::End()
{
    if (!m_show)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cleared under the same lock as the wipe, so Tick cannot draw the line again afterwards.
    m_running = false;
    Wipe();
}

void Progress::Line(const std::string& text)
{
    if (!m_show)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    Wipe();
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

void Progress::Rows(const std::vector<Result>& rows)
{
    if (!m_show || rows.empty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    Wipe();
    // The table of these rows alone, its heading printed once.
    const std::string table = FormatTable(rows);
    // The first line of the table is taken as its heading, newline included.
    const std::size_t heading = table.find('\n') + 1;
    if (!m_headed)
        std::printf("\n%s", table.substr(0, heading).c_str());
    m_headed = true;
    std::printf("%s", table.c_str() + heading);
    std::fflush(stdout);
}

void Progress::Wipe()
{
    // Callers must hold m_mutex, which also keeps the output of the two threads from mixing.
    if (!m_shown)
        return;
    std::printf("\r%*s\r", kLineWidth, "");
    std::fflush(stdout);
    m_shown = false;
}

void Progress::Tick()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        // The wait gives up the mutex, which is when Begin, End, Line and Rows get their turn. An
        // early wake only redraws sooner.
        m_wake.wait_for(lock, kRefresh);
        if (m_stop || !m_running)
            continue;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
        if (seconds < kShowAfterSeconds)
            continue;
        std::printf("\r  %-60.60s %6.1f s", m_step.c_str(), seconds);
        std::fflush(stdout);
        m_shown = true;
    }
    Wipe();
}

}  // namespace talvane_cli
