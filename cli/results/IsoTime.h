#pragma once
// The times of the line's options (--since, --until) as ISO 8601 text: a date
// ("2027-01-04"), or a date and a time of day to the minute, second or a
// fraction of it ("2027-01-04T06:30", "2027-01-04 06:30:15.5"), in UTC
// unless a zone is given ("Z", "+02:00", "-0500").

#include <cstdint>
#include <optional>
#include <string>

namespace talvane_cli {

// Microseconds since 1970 UTC; null where the text is no such time.
std::optional<std::int64_t> IsoTimeUs(const std::string& text);

}  // namespace talvane_cli
