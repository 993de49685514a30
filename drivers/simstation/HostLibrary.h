#pragma once
// The TalvaneDLL that the host process has loaded, seen from the simulated
// station driver: in virtual time the driver hands the library's sleeps to
// the bus clock through its sleep hook, and gives it the bus clock through its
// clock hook. The driver does not link the library
// (a driver needs none, and a host may have none); it looks the setter up in
// the process, through the one run-time loader of common/.

#include <talvane/Hooks.h>

namespace simstation {

using SleepHookSetter = void (*)(TalvaneSleepHook hook, void* context);

// TalvaneSetSleepHook of the TalvaneDLL loaded in this process; null when the
// host has not loaded one.
SleepHookSetter FindSleepHookSetter();

using ClockHookSetter = void (*)(TalvaneClockHook hook, void* context);

// TalvaneSetClockHook of that TalvaneDLL; null when the host has not loaded
// one, or one from before the clock hook.
ClockHookSetter FindClockHookSetter();

}  // namespace simstation
