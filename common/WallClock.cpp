// Local time and UTC: localtime_s and gmtime_s on Windows, localtime_r and
// gmtime_r elsewhere.

#include "WallClock.h"

#include <cstdio>
#include <ctime>

namespace talvane_common {

std::string WallClockText(std::chrono::system_clock::time_point when)
{
    const auto sinceEpoch = when.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    long long milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count();
    std::time_t whole = static_cast<std::time_t>(seconds.count());
    // duration_cast cuts toward zero, so times before 1970 leave a negative remainder. For -1500
    // ms it gives -1 s and -500 ms, which becomes -2 s and 500 ms.
    if (milliseconds < 0) {  // before 1970
        milliseconds += 1000;
        --whole;
    }
    std::tm local{};
#if defined(_WIN32)
    // The Windows function takes the result first, the POSIX one the time first.
    localtime_s(&local, &whole);
#else
    localtime_r(&whole, &local);
#endif
    char text[40];
    // tm_year counts from 1900 and tm_mon from 0. The widths give the fixed form that the trace
    // reader's WallClock check expects.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(milliseconds));
    return text;
}

std::string UtcTimestampText(std::chrono::system_clock::time_point when)
{
    const std::time_t whole = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
#if defined(_WIN32)
    gmtime_s(&utc, &whole);
#else
    gmtime_r(&whole, &utc);
#endif
    char text[96];  // room for any int of each field
    // The offset can be a fixed text because gmtime has already given UTC; fractions of a second
    // are not written.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d+00:00", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

}  // namespace talvane_common
