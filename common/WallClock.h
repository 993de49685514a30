#pragma once
// Wall-clock times as text: a trace line's, local time with milliseconds
// ("2026-12-23 19:20:01.123"), and a results record's, UTC in ISO 8601
// ("2026-12-23T19:20:01+00:00").

#include <chrono>
#include <string>

namespace talvane_common {

std::string WallClockText(std::chrono::system_clock::time_point when);
std::string UtcTimestampText(std::chrono::system_clock::time_point when);

}  // namespace talvane_common
