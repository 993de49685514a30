#pragma once
// The host's process-wide choice of status pacing (TalvaneSetStatusPacing)
// and the clock a paced status wait keeps its budget on: the slice, in
// milliseconds, at which the library's status waits ask the tester's status
// again (0 when pacing is off and each wait is one sleep); the pacing clock,
// the host's clock hook (TalvaneSetClockHook, the station's clock) or else
// the host's steady clock; and the bus turnaround of a status query as last
// timed on that clock, which a paced wait keeps free for each query it adds.

namespace talvane {

unsigned long StatusPacingMs();

// Microseconds on the pacing clock.
unsigned long long PacingClockUs();

// The time the last answered status query took on the pacing clock, in
// microseconds; 0 until one has been timed on the clock in force.
unsigned long long StatusTurnaroundUs();
void NoteStatusTurnaround(unsigned long long microseconds);

}  // namespace talvane
