// The controller's end of a pseudo-terminal.

#include "PseudoTerminal.h"

#include <common/Deadline.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace talvane_serial {
namespace {

using talvane_common::Deadline;

// While nobody has the port open the controller's end reads as hung up; the
// wait for a user looks again this often.
constexpr long kNobodySliceMs = 10;

SerialResult Failure(const std::string& doing, int error)
{
    return SerialResult{SerialStatus::Failed, "cannot " + doing + " a pseudo-terminal: " + std::strerror(error)};
}

}  // namespace

SerialResult PseudoTerminal::Open()
{
    Close();
    const int handle = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (handle < 0)
        return Failure("open", errno);
    char name[128] = {0};
    if (::grantpt(handle) != 0 || ::unlockpt(handle) != 0 || ::ptsname_r(handle, name, sizeof name) != 0) {
        const int error = errno;
        ::close(handle);
        return Failure("unlock", error);
    }
    ::fcntl(handle, F_SETFD, FD_CLOEXEC);
    ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) | O_NONBLOCK);
    // The port starts raw: a user that does not set its line up gets the
    // controller's bytes as they are (the face sets it raw itself).
    const int port = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (port >= 0) {
        termios line{};
        if (::tcgetattr(port, &line) == 0) {
            ::cfmakeraw(&line);
            ::tcsetattr(port, TCSANOW, &line);
        }
        ::close(port);
    }
    m_handle = handle;
    m_port = name;
    return SerialResult::Success();
}

void PseudoTerminal::Close()
{
    if (m_handle < 0)
        return;
    ::close(m_handle);
    m_handle = -1;
}

bool PseudoTerminal::PortOpen() const
{
    pollfd entry{m_handle, POLLIN, 0};
    return ::poll(&entry, 1, 0) >= 0 && !(entry.revents & POLLHUP);
}

SerialResult PseudoTerminal::Write(const void* bytes, std::size_t count, long timeoutMs) const
{
    std::size_t sent = 0;
    return Write(bytes, count, timeoutMs, sent);
}

SerialResult PseudoTerminal::Write(const void* bytes, std::size_t count, long timeoutMs, std::size_t& sent) const
{
    const Deadline time(timeoutMs);
    const char* next = static_cast<const char*>(bytes);
    std::size_t left = count;
    sent = 0;
    while (left > 0) {
        const ssize_t written = ::write(m_handle, next, left);
        if (written > 0) {
            next += written;
            left -= static_cast<std::size_t>(written);
            sent += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EIO)
            return Failure("write to", errno);
        if (time.Passed())
            return SerialResult{SerialStatus::TimedOut, "the port's user took no more bytes within the time-out"};
        pollfd entry{m_handle, POLLOUT, 0};
        ::poll(&entry, 1, std::min(time.LeftForPoll(), static_cast<int>(kNobodySliceMs)));
    }
    return SerialResult::Success();
}

SerialResult PseudoTerminal::Read(void* buffer, std::size_t room, long timeoutMs, std::size_t& received) const
{
    received = 0;
    const Deadline time(timeoutMs);
    for (;;) {
        const ssize_t got = ::read(m_handle, buffer, room);
        if (got > 0) {
            received = static_cast<std::size_t>(got);
            return SerialResult::Success();
        }
        if (got < 0 && errno == EINTR)
            continue;
        // EIO: nobody has the port open.
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EIO)
            return Failure("read from", errno);
        if (time.Passed())
            return SerialResult{SerialStatus::TimedOut, "nothing from the port's user within the time-out"};
        pollfd entry{m_handle, POLLIN, 0};
        const int ready = ::poll(&entry, 1, time.LeftForPoll());
        if (ready > 0 && (entry.revents & POLLHUP) && !(entry.revents & POLLIN)) {
            // Nobody has the port open: said at once (its user has just
            // closed it, or has not opened it yet), after a short wait that
            // keeps a caller that asks again from spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kNobodySliceMs, std::max(time.LeftMs(), 0L))));
            return SerialResult{SerialStatus::Gone, "nobody has the port open"};
        }
    }
}

}  // namespace talvane_serial
