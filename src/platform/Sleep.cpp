// Sleeps, and the hook that a host or a test installs to see (or replace) them.

#include "Sleep.h"

#include <talvane/Hooks.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <chrono>
#include <thread>
#endif

namespace {
TalvaneSleepHook g_sleepHook = nullptr;
void* g_sleepContext = nullptr;

void Wait(unsigned long milliseconds, bool alertable)
{
    if (g_sleepHook) {
        g_sleepHook(milliseconds, alertable ? 1 : 0, g_sleepContext);
        return;
    }
#if defined(_WIN32)
    // The kernel's own waits: an alertable one runs the host thread's queued
    // asynchronous procedure calls and may return early after them.
    if (alertable)
        ::SleepEx(static_cast<DWORD>(milliseconds), TRUE);
    else
        ::Sleep(static_cast<DWORD>(milliseconds));
#else
    // No asynchronous procedure calls here, so an alertable wait is as long
    // as a plain one.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
#endif
}
}  // namespace

extern "C" void TalvaneSetSleepHook(TalvaneSleepHook hook, void* context)
{
    g_sleepHook = hook;
    g_sleepContext = context;
}

namespace talvane {

void Sleep(unsigned long milliseconds) { Wait(milliseconds, false); }

void SleepEx(unsigned long milliseconds, bool alertable) { Wait(milliseconds, alertable); }

}  // namespace talvane
