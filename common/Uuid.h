#pragma once
// Version-4 UUIDs from the system's random source (getrandom on Linux,
// rand_s on Windows), the ids of finished runs' records.

#include <optional>
#include <string>

namespace talvane_common {

// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lowercase; nothing when the system
// gave no random bytes.
std::optional<std::string> NewUuidV4();

}  // namespace talvane_common
