// Time left of a time-out.

#include "Deadline.h"

namespace talvane_common {

long Deadline::LeftMs() const
{
    if (m_unlimited)
        return 0;
    const auto left = m_end - std::chrono::steady_clock::now();
    // The cast cuts toward zero: with 0.9 ms left this gives 0 although Passed() is still false.
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
    return ms > 0 ? static_cast<long>(ms) : 0;
}

int Deadline::LeftForPoll() const
{
    if (m_unlimited)
        return -1;
    const auto left = m_end - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    const long long micros = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
    // Rounded up so that a poll does not spin on a zero time-out just before the end: 1
    // microsecond gives 1, 1500 give 2.
    const long long millis = (micros + 999) / 1000;
    return millis > 0x7fffffff ? 0x7fffffff : static_cast<int>(millis);
}

}  // namespace talvane_common
