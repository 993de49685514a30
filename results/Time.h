#pragma once
// ISO 8601 times as a record and the figures' --since/--until write them,
// to microseconds since 1970 UTC: a date, a date and time to the second or
// with a fraction, in UTC ("Z", "+00:00") or with a zone offset, which is
// honoured; a time without a zone is UTC.

#include <cstdint>
#include <optional>
#include <string_view>

namespace talvane_results {

// Nothing when the text is no such time (or names a day that does not exist).
std::optional<std::int64_t> ParseIsoTimeUs(std::string_view text);

}  // namespace talvane_results
