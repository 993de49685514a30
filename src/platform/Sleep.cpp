// Sleeps, and the hook that a host or a test installs to see (or replace) them.

#include "Sleep.h"

#include <talvane/Hooks.h>

#include <chrono>
#include <thread>

namespace {
TalvaneSleepHook g_sleepHook = nullptr;
void* g_sleepContext = nullptr;

void Wait(unsigned long milliseconds, bool alertable)
{
    if (g_sleepHook) {
        g_sleepHook(milliseconds, alertable ? 1 : 0, g_sleepContext);
        return;
    }
    // The library queues no asynchronous procedure calls, so an alertable
    // wait is as long as a plain one.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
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
