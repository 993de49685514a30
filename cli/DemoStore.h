#pragma once
// The demo's results record on its way into the store: where it goes (the
// --store option, else TALVANE_RESULTS, else nowhere), its id, the limit
// file it names, and the step that stores it after the verdict.

#include "Demo.h"
#include <cli/demo/Limits.h>
#include <cli/demo/Results.h>

#include <string>

namespace talvane_cli {

// The store the record goes to; empty: none.
std::string StoreOf(const DemoOptions& options);

// Whether the store is the line's server (reached through a queue); false
// in a build without the store.
bool IsServer(const std::string& store);

// Opens a SQLite store once, making it when it is new, before the stations
// of a line write to it side by side (a server store is reached through each
// station's queue, and is left to them). False with the reason when it cannot
// be opened.
bool OpenStoreFirst(const std::string& store, std::string& error);

// The store as it may be printed: a path, or a URL without a password.
std::string PrintableStore(const std::string& store);

// A record's time as the line gives it: "2027-01-04T06:00:00+00:00" (or Z).
bool RecordTimestamp(const std::string& text);

// A new record id, a random UUID; empty when the system gave no random bytes.
std::string NewRecordId();

// The limit file as the record names it: its name, version and the SHA-256
// of its bytes.
LimitSetFacts LimitSetFactsOf(const DemoLimits& limits);

// Stores the record's text; true when it is kept on the station (a SQLite
// store, or the queue in front of a server, whatever the server did within
// its budget). Says on standard error what went wrong.
bool StoreRecord(const std::string& store, const std::string& queueFile, const std::string& stationName,
                 const std::string& recordText);

}  // namespace talvane_cli
