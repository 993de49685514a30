// Finding TalvaneDLL in the host process, through the one loader of common/.

#include "HostLibrary.h"

#include <common/DynamicLibrary.h>

namespace simstation {

namespace {

void* FindInLibrary(const char* name) { return talvane_common::FindLoadedSymbol("TalvaneDLL.dll", "libTalvaneDLL.so", name); }

}  // namespace

SleepHookSetter FindSleepHookSetter() { return reinterpret_cast<SleepHookSetter>(FindInLibrary("TalvaneSetSleepHook")); }

ClockHookSetter FindClockHookSetter() { return reinterpret_cast<ClockHookSetter>(FindInLibrary("TalvaneSetClockHook")); }

}  // namespace simstation
