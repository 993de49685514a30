// The status pacing a host sets, read by every status wait of the library,
// and the clock its paced waits measure their budgets on.

#include "StatusPacing.h"

#include <talvane/Hooks.h>

#include <chrono>

namespace {
constexpr unsigned long kDefaultPacingMs = 20;
unsigned long g_pacingMs = 0;
TalvaneClockHook g_clockHook = nullptr;
void* g_clockContext = nullptr;
unsigned long long g_turnaroundUs = 0;
}  // namespace

extern "C" void TalvaneSetStatusPacing(unsigned long interval_ms)
{
    g_pacingMs = interval_ms == TALVANE_STATUS_PACING_DEFAULT ? kDefaultPacingMs : interval_ms;
}

extern "C" void TalvaneSetClockHook(TalvaneClockHook hook, void* context)
{
    g_clockHook = hook;
    g_clockContext = context;
    // A time taken on another clock says nothing on this one.
    g_turnaroundUs = 0;
}

namespace talvane {

unsigned long StatusPacingMs() { return g_pacingMs; }

unsigned long long PacingClockUs()
{
    if (g_clockHook)
        return g_clockHook(g_clockContext);
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count());
}

unsigned long long StatusTurnaroundUs() { return g_turnaroundUs; }

void NoteStatusTurnaround(unsigned long long microseconds) { g_turnaroundUs = microseconds; }

}  // namespace talvane
