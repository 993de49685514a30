#include "TimeoutCodes.h"

namespace talvane_common {
namespace {

// In microseconds, none first.
const unsigned long long kTimeoutMicros[kMostTimeoutCode + 1] = {
    0, 10, 30, 100, 300, 1000, 3000, 10000, 30000, 100000, 300000,
    1000000ULL, 3000000ULL, 10000000ULL, 30000000ULL, 100000000ULL, 300000000ULL, 1000000000ULL};

}  // namespace

unsigned long TimeoutCodeMs(int code)
{
    if (!IsTimeoutCode(code))
        return 0;
    // Adding 999 first rounds up: 10 us gives 1009 / 1000 = 1 ms, and 0 stays 0.
    return static_cast<unsigned long>((kTimeoutMicros[code] + 999) / 1000);
}

}  // namespace talvane_common
