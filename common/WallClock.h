#pragma once
// The wall-clock time of a trace line, local time with milliseconds:
// "2026-12-23 19:20:01.123".

#include <chrono>
#include <string>

namespace talvane_driver {

std::string WallClockText(std::chrono::system_clock::time_point when);

}  // namespace talvane_driver
