#pragma once
// The library's waits, each named where a member makes it: which member
// waits, what for, and of which kind (a settle, a member's fixed wait; or a
// status wait, a wait of a status poll, which status pacing may spend in
// slices). Before each sleep the host's wait hook, when one is installed, is
// told the member, the wait's name ("settle: <what>" or "status: <what>"), the
// whole wait's length and whether it is alertable; the sleep itself then goes
// through the sleep hook when one is installed, or takes its time for real.

namespace talvane {

enum class WaitKind { Settle, Status };

// A wait as the member that makes it names it.
struct WaitName {
    const char* member;  // the library's member, "GSMWT4400::Func_CkAtt"
    const char* what;    // what it waits for, "attached"
};

// A member's fixed wait, a settle: its name, length and kind of sleep.
// A length of 0 is no wait.
struct FixedWait {
    WaitName name;
    unsigned long milliseconds;
    bool alertable;
};

void Sleep(const FixedWait& wait);

// One sleep of milliseconds that is the wait of whole milliseconds, or under
// status pacing a slice of it: the wait hook hears of the whole wait, the
// sleep hook of the sleep.
void Sleep(WaitKind kind, const WaitName& name, unsigned long whole, unsigned long milliseconds, bool alertable);

}  // namespace talvane
