#pragma once
// The host's process-wide choice of status pacing (TalvaneSetStatusPacing):
// the slice, in milliseconds, at which the library's status waits ask the
// tester's status again; 0 when pacing is off and each wait is one sleep.

namespace talvane {

unsigned long StatusPacingMs();

}  // namespace talvane
