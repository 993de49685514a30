// The status pacing a host sets, read by every status wait of the library.

#include "StatusPacing.h"

#include <talvane/Hooks.h>

namespace {
constexpr unsigned long kDefaultPacingMs = 20;
unsigned long g_pacingMs = 0;
}  // namespace

extern "C" void TalvaneSetStatusPacing(unsigned long interval_ms)
{
    g_pacingMs = interval_ms == TALVANE_STATUS_PACING_DEFAULT ? kDefaultPacingMs : interval_ms;
}

namespace talvane {

unsigned long StatusPacingMs() { return g_pacingMs; }

}  // namespace talvane
