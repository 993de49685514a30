#pragma once
// Which member of the library made each wait of the demo plan, and whether it
// is a settle or a status wait. The library's sleep hook says only how long a
// sleep is; the demo knows the check or measurement of its plan that was
// running, and from the library's code which of the members that check calls
// sleeps for how long. So a wait is named by the check it came before (or,
// for the waits after a step's last check, "after" that check) and its
// length and whether it is alertable; a check that calls a member which calls
// others names the one it called, and the others in the wait's text. A
// status wait is a pause before a status query (the pause before a poll and
// between its passes); every other wait is a settle. Where the station keeps
// a bus transcript, the profile reads that from the query after the wait; for
// a station on the network, which keeps it to itself, the table says what
// the wait is on a normal run. The profile test holds the table to the runs
// of every scenario: every wait found in it.

#include <string>

namespace talvane_profile {

struct WaitOwner {
    const char* during;   // the check's key, or "after " and the key; a final '*' stands for any ending
    unsigned long ms;     // the wait's length
    bool alertable;
    const char* member;   // the library member that waits
    const char* wait;     // what it waits for
    bool status;          // a status wait (else a settle)
};

// A shorter sleep than any row of its check, under the library's status
// pacing, is a piece of the check's longest status wait that holds it. Null
// when the table has no row for it.
const WaitOwner* OwnerOf(const std::string& during, unsigned long ms, bool alertable);

}  // namespace talvane_profile
