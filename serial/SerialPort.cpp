// Serial lines: termios on Linux, the COM port API on Windows. All the
// platform's serial calls stand in this file.

#include "SerialPort.h"

#include <common/Deadline.h>
#include <common/Numbers.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace talvane_serial {
namespace {

using talvane_common::Deadline;

const unsigned long kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};

SerialResult Outcome(SerialStatus status, std::string text) { return SerialResult{status, std::move(text)}; }

// "COM5" or "\\.\COM5": the port's number, 0 when it names no COM port.
unsigned ComNumber(const std::string& device)
{
    std::string name = device;
    const std::string local = "\\\\.\\";
    if (name.compare(0, local.size(), local) == 0)
        name.erase(0, local.size());
    if (name.size() < 4 || name.size() > 6)
        return 0;
    for (std::size_t i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i])
            return 0;
    int number = 0;
    return talvane_common::WholeNumber(name.substr(3), 1, 256, number) ? static_cast<unsigned>(number) : 0;
}

}  // namespace

bool KnownBaud(unsigned long baud) { return std::find(std::begin(kBauds), std::end(kBauds), baud) != std::end(kBauds); }

bool IsComPortName(const std::string& device) { return ComNumber(device) != 0; }

std::string SystemPortName(const std::string& device)
{
    const unsigned number = ComNumber(device);
    return number ? "\\\\.\\COM" + std::to_string(number) : device;
}

SerialPort::SerialPort(SerialPort&& other) noexcept : m_handle(other.m_handle), m_device(std::move(other.m_device))
{
    other.m_handle = kNone;
}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept
{
    if (this != &other) {
        Close();
        m_handle = other.m_handle;
        m_device = std::move(other.m_device);
        other.m_handle = kNone;
    }
    return *this;
}

#if defined(_WIN32)

const SerialPort::Handle SerialPort::kNone = reinterpret_cast<SerialPort::Handle>(INVALID_HANDLE_VALUE);

namespace {

HANDLE Native(SerialPort::Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// The longest a read waits in one go before it looks at its deadline again.
constexpr long kReadSliceMs = 10;

std::string ErrorText(DWORD error)
{
    char text[256] = {0};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text, nullptr);
    std::string words(text, length);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
        words.pop_back();
    return words.empty() ? "system error " + std::to_string(error) : words;
}

bool IsLoss(DWORD error)
{
    return error == ERROR_BAD_COMMAND || error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_GEN_FAILURE ||
           error == ERROR_OPERATION_ABORTED || error == ERROR_INVALID_HANDLE || error == ERROR_ACCESS_DENIED;
}

SerialResult Failure(const std::string& doing, const std::string& device)
{
    const DWORD error = GetLastError();
    return Outcome(IsLoss(error) ? SerialStatus::Gone : SerialStatus::Failed,
                   "cannot " + doing + " " + device + ": " + ErrorText(error));
}

// The port's time-outs for one transfer: a read returns as soon as a byte
// has come, or at the time-out; a write gives up at the time-out.
bool SetTimeouts(HANDLE port, long readMs, long writeMs)
{
    COMMTIMEOUTS timeouts = {};
    if (readMs > 0) {
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
        timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(readMs);
    } else {
        timeouts.ReadIntervalTimeout = MAXDWORD;  // what has come, at once
    }
    timeouts.WriteTotalTimeoutConstant = static_cast<DWORD>(std::max(writeMs, 1L));
    return SetCommTimeouts(port, &timeouts) != 0;
}

}  // namespace

void SerialPort::Close()
{
    if (m_handle == kNone)
        return;
    CloseHandle(Native(m_handle));
    m_handle = kNone;
}

SerialResult SerialPort::Open(const std::string& device, const LineSettings& settings)
{
    Close();
    const std::string name = SystemPortName(device);
    // No sharing: a port another process holds is refused with "access denied".
    HANDLE port = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
            return Outcome(SerialStatus::Busy, device + " is held by another program");
        return Outcome(SerialStatus::Failed, "cannot open " + device + ": " + ErrorText(error));
    }
    DCB line = {};
    line.DCBlength = sizeof line;
    if (!GetCommState(port, &line)) {
        // Some drivers keep no state to read: the line is set from nothing.
        std::memset(&line, 0, sizeof line);
        line.DCBlength = sizeof line;
    }
    line.BaudRate = static_cast<DWORD>(settings.baud);
    line.fBinary = TRUE;
    line.fParity = FALSE;
    line.ByteSize = 8;
    line.Parity = NOPARITY;
    line.StopBits = ONESTOPBIT;
    line.fOutxCtsFlow = settings.flow == Flow::RtsCts;
    line.fRtsControl = settings.flow == Flow::RtsCts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    line.fOutxDsrFlow = FALSE;
    line.fDtrControl = DTR_CONTROL_ENABLE;
    line.fDsrSensitivity = FALSE;
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fErrorChar = FALSE;
    line.fNull = FALSE;
    line.fAbortOnError = FALSE;
    if (!SetCommState(port, &line)) {
        const DWORD error = GetLastError();
        CloseHandle(port);
        return Outcome(SerialStatus::Failed, "cannot set the line of " + device + " (" +
                                                 std::to_string(settings.baud) + " baud): " + ErrorText(error));
    }
    // Modem lines a device lacks are no reason to refuse it.
    EscapeCommFunction(port, SETDTR);
    if (settings.flow == Flow::None)
        EscapeCommFunction(port, SETRTS);
    PurgeComm(port, PURGE_RXCLEAR | PURGE_RXABORT);
    m_handle = reinterpret_cast<Handle>(port);
    m_device = device;
    return SerialResult::Success();
}

SerialResult SerialPort::Write(const void* bytes, std::size_t count, long timeoutMs) const
{
    const Deadline time(timeoutMs);
    const char* next = static_cast<const char*>(bytes);
    std::size_t left = count;
    while (left > 0) {
        if (time.Passed())
            return Outcome(SerialStatus::TimedOut, m_device + " took no more bytes within the time-out");
        if (!SetTimeouts(Native(m_handle), 0, time.LeftMs()))
            return Failure("set the time-outs of", m_device);
        DWORD written = 0;
        if (!WriteFile(Native(m_handle), next, static_cast<DWORD>(left), &written, nullptr))
            return Failure("write to", m_device);
        next += written;
        left -= written;
    }
    return SerialResult::Success();
}

SerialResult SerialPort::Read(void* buffer, std::size_t room, long timeoutMs, std::size_t& received) const
{
    received = 0;
    const Deadline time(std::max(timeoutMs, 0L));
    for (;;) {
        // In slices: the system's serial layer returns at the first byte,
        // wine's only at the end of the time-out it was given.
        if (!SetTimeouts(Native(m_handle), std::min(time.LeftMs(), kReadSliceMs), 1))
            return Failure("set the time-outs of", m_device);
        DWORD got = 0;
        if (!ReadFile(Native(m_handle), buffer, static_cast<DWORD>(std::min<std::size_t>(room, 1u << 20)), &got, nullptr))
            return Failure("read from", m_device);
        received = got;
        if (got > 0)
            return SerialResult::Success();
        if (time.Passed() || time.LeftMs() == 0)
            return Outcome(SerialStatus::TimedOut, "nothing from " + m_device + " within the time-out");
    }
}

bool SerialPort::Gone() const
{
    DWORD errors = 0;
    COMSTAT status = {};
    return !ClearCommError(Native(m_handle), &errors, &status) && IsLoss(GetLastError());
}

#else

const SerialPort::Handle SerialPort::kNone = -1;

namespace {

struct BaudRow {
    unsigned long baud;
    speed_t speed;
};
const BaudRow kSpeeds[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
                           {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
                           {230400, B230400}, {460800, B460800}, {921600, B921600}};

// A device that went away: the USB adapter unplugged, the other end of a
// pseudo-terminal closed.
bool IsLoss(int error) { return error == EIO || error == ENXIO || error == ENODEV || error == EBADF; }

SerialResult Failure(const std::string& doing, const std::string& device, int error)
{
    return Outcome(IsLoss(error) ? SerialStatus::Gone : SerialStatus::Failed,
                   "cannot " + doing + " " + device + ": " + std::strerror(error));
}

// Waits until the port can be read (or written) or the time-out passes;
// returns poll's events, 0 at the time-out, -1 with errno on failure.
int WaitFor(int handle, short events, const Deadline& time)
{
    for (;;) {
        pollfd entry{handle, events, 0};
        const int ready = ::poll(&entry, 1, time.LeftForPoll());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return ready;
        return entry.revents;
    }
}

}  // namespace

void SerialPort::Close()
{
    if (m_handle == kNone)
        return;
    // The exclusive flag stays on the terminal while anyone has it open.
    ::ioctl(m_handle, TIOCNXCL);
    ::close(m_handle);
    m_handle = kNone;
}

SerialResult SerialPort::Open(const std::string& device, const LineSettings& settings)
{
    Close();
    const BaudRow* row = nullptr;
    for (const BaudRow& candidate : kSpeeds)
        if (candidate.baud == settings.baud)
            row = &candidate;
    if (!row)
        return Outcome(SerialStatus::Failed, std::to_string(settings.baud) + " baud is not a rate of a serial line");
    const int handle = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        const int error = errno;
        if (error == EBUSY)
            return Outcome(SerialStatus::Busy, device + " is held by another program");
        if (error == EACCES || error == EPERM)
            return Outcome(SerialStatus::NoRights,
                           "no rights to open " + device + " (" + std::strerror(error) +
                               "): a serial port is for the members of its group, on most systems dialout "
                               "(sudo usermod -a -G dialout $USER, then log in again)");
        return Outcome(SerialStatus::Failed, "cannot open " + device + ": " + std::strerror(error));
    }
    const auto refuse = [handle](SerialResult result) {
        ::close(handle);
        return result;
    };
    if (!::isatty(handle))
        return refuse(Outcome(SerialStatus::Failed, device + " is not a serial port"));
    // Held by another process that asked for it alone: the kernel said
    // EBUSY above. One that only locked it (as serial tools do) is refused
    // here; then the port is ours alone.
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return refuse(Outcome(SerialStatus::Busy, device + " is held by another program"));
    if (::ioctl(handle, TIOCEXCL) != 0)
        return refuse(Failure("claim", device, errno));
    termios line{};
    if (::tcgetattr(handle, &line) != 0)
        return refuse(Failure("read the line of", device, errno));
    ::cfmakeraw(&line);
    line.c_cflag |= CLOCAL | CREAD;
    line.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    if (settings.flow == Flow::RtsCts)
        line.c_cflag |= CRTSCTS;
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    if (::cfsetispeed(&line, row->speed) != 0 || ::cfsetospeed(&line, row->speed) != 0 ||
        ::tcsetattr(handle, TCSANOW, &line) != 0)
        return refuse(Failure("set the line of", device, errno));
    // DTR and RTS up; a pseudo-terminal or an adapter without modem lines
    // answers ENOTTY or EINVAL, and the line works without them.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(handle, TIOCMBIS, &lines);
    ::tcflush(handle, TCIFLUSH);
    m_handle = handle;
    m_device = device;
    return SerialResult::Success();
}

SerialResult SerialPort::Write(const void* bytes, std::size_t count, long timeoutMs) const
{
    const Deadline time(timeoutMs);
    const char* next = static_cast<const char*>(bytes);
    std::size_t left = count;
    while (left > 0) {
        const ssize_t written = ::write(m_handle, next, left);
        if (written > 0) {
            next += written;
            left -= static_cast<std::size_t>(written);
            continue;
        }
        const int error = errno;
        if (written < 0 && error == EINTR)
            continue;
        if (written < 0 && error != EAGAIN && error != EWOULDBLOCK)
            return Failure("write to", m_device, error);
        const int events = WaitFor(m_handle, POLLOUT, time);
        if (events < 0)
            return Failure("wait for", m_device, errno);
        if (events == 0)
            return Outcome(SerialStatus::TimedOut, m_device + " took no more bytes within the time-out");
        if (events & (POLLHUP | POLLERR | POLLNVAL))
            return Outcome(SerialStatus::Gone, m_device + " went away");
    }
    return SerialResult::Success();
}

SerialResult SerialPort::Read(void* buffer, std::size_t room, long timeoutMs, std::size_t& received) const
{
    received = 0;
    const Deadline time(timeoutMs);
    for (;;) {
        const ssize_t got = ::read(m_handle, buffer, room);
        if (got > 0) {
            received = static_cast<std::size_t>(got);
            return SerialResult::Success();
        }
        const int error = errno;
        if (got < 0 && error == EINTR)
            continue;
        if (got < 0 && error != EAGAIN && error != EWOULDBLOCK)
            return Failure("read from", m_device, error);
        // Nothing has come, or (a read of none with no error) the device
        // hung up, which poll tells.
        const int events = WaitFor(m_handle, POLLIN, time);
        if (events < 0)
            return Failure("wait for", m_device, errno);
        if (events == 0)
            return Outcome(SerialStatus::TimedOut, "nothing from " + m_device + " within the time-out");
        if ((events & (POLLHUP | POLLERR | POLLNVAL)) && (got == 0 || !(events & POLLIN)))
            return Outcome(SerialStatus::Gone, m_device + " went away");
    }
}

bool SerialPort::Gone() const
{
    // Hung up: whatever it sent before is of no use any more.
    pollfd entry{m_handle, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL));
}

#endif

}  // namespace talvane_serial
