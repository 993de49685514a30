#pragma once
// The name of the host a program runs on, as the system gives it: what a
// station is called where nothing else names it (a results record's
// station_name by default).

#include <string>

namespace talvane_common {

// The host's name; "unknown" when the system gives none.
std::string HostName();

}  // namespace talvane_common
