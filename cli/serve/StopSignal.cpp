// SetConsoleCtrlHandler on Windows, signal elsewhere.

#include "StopSignal.h"

#include <atomic>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#endif

namespace talvane_cli {
namespace {

// One process-wide flag, raised by the platform's handler and read by StopAsked; nothing here
// lowers it again. Until CatchStopSignals has run, the handlers are not installed and the flag
// stays false.
std::atomic<bool> g_stopAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

#if defined(_WIN32)
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    // FALSE passes other events, such as a logoff, on to the next handler.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    g_stopAsked.store(true);
    return TRUE;
}
#else
extern "C" void OnStopSignal(int) { g_stopAsked.store(true); }
#endif

}  // namespace

void CatchStopSignals()
{
#if defined(_WIN32)
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
#else
    std::signal(SIGINT, &OnStopSignal);
    std::signal(SIGTERM, &OnStopSignal);
#endif
}

bool StopAsked() { return g_stopAsked.load(); }

}  // namespace talvane_cli
