// Sleeps, the hook that a host or a test installs to see (or replace) them,
// and the hook that hears, before each, which wait of the library it is.

#include "Sleep.h"

#include <talvane/Hooks.h>

#include <cstddef>
#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#else
#include <chrono>
#include <thread>
#endif

namespace {
TalvaneSleepHook g_sleepHook = nullptr;
void* g_sleepContext = nullptr;
TalvaneWaitHook g_waitHook = nullptr;
void* g_waitContext = nullptr;

// The longest wait name the hook is told; the library's are far shorter.
constexpr std::size_t kWaitNameSize = 160;

void TakeSleep(unsigned long milliseconds, bool alertable)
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

const char* TextOf(const char* text) { return text ? text : ""; }

void TellWait(talvane::WaitKind kind, const talvane::WaitName& name, unsigned long whole, bool alertable)
{
    if (!g_waitHook)
        return;
    char wait[kWaitNameSize];
    const int length = std::snprintf(wait, sizeof wait, "%s: %s",
                                     kind == talvane::WaitKind::Status ? "status" : "settle", TextOf(name.what));
    if (length < 0)  // no text at all; a name too long is only cut short
        wait[0] = '\0';
    g_waitHook(TextOf(name.member), wait, whole, alertable ? 1 : 0, g_waitContext);
}
}  // namespace

extern "C" void TalvaneSetSleepHook(TalvaneSleepHook hook, void* context)
{
    g_sleepHook = hook;
    g_sleepContext = context;
}

extern "C" void TalvaneSetWaitHook(TalvaneWaitHook hook, void* context)
{
    g_waitHook = hook;
    g_waitContext = context;
}

namespace talvane {

void Sleep(const FixedWait& wait)
{
    if (wait.milliseconds > 0)
        Sleep(WaitKind::Settle, wait.name, wait.milliseconds, wait.milliseconds, wait.alertable);
}

void Sleep(WaitKind kind, const WaitName& name, unsigned long whole, unsigned long milliseconds, bool alertable)
{
    TellWait(kind, name, whole, alertable);
    TakeSleep(milliseconds, alertable);
}

}  // namespace talvane
