#pragma once
// The end of a time-out that runs from now on the steady clock, for the steps
// of one driver call or one socket operation that share it: a connect and the
// transfer after it, a send in parts, a wait for several sockets.

#include <chrono>

namespace talvane_common {

class Deadline {
public:
    // A negative time-out has no end (a server's own loop).
    explicit Deadline(long timeoutMs)
        : m_unlimited(timeoutMs < 0), m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs))
    {
    }

    // What is left in whole milliseconds, cut down; 0 once it has passed and
    // for one without end.
    long LeftMs() const;
    // What is left in whole milliseconds, rounded up, as poll takes it: -1
    // without end, 0 once it has passed.
    int LeftForPoll() const;
    // True once the time-out has run out; never for one without end.
    bool Passed() const { return !m_unlimited && std::chrono::steady_clock::now() >= m_end; }

private:
    bool m_unlimited;
    std::chrono::steady_clock::time_point m_end;
};

}  // namespace talvane_common
