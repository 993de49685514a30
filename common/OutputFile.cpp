// Outputs written beside themselves and renamed, or held open from the try:
// open, write and rename on POSIX (the writes of a FIFO or a pipe without
// blocking, polled in slices, SIGPIPE held off); on Windows the C runtime's
// files and MoveFileEx, where no output waits on a reader.

#include "OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#endif

namespace talvane_common {
namespace {

constexpr int kSliceMs = 10;         // a wait for the reader between looks at the stop
constexpr int kMostTemporaryTries = 100;

std::string SystemReason(int code) { return std::strerror(code); }

#if defined(_WIN32)
int ProcessNumber() { return _getpid(); }
bool IsRegular(unsigned mode) { return (mode & _S_IFMT) == _S_IFREG; }
bool IsFolder(unsigned mode) { return (mode & _S_IFMT) == _S_IFDIR; }
#else
int ProcessNumber() { return static_cast<int>(getpid()); }
bool IsRegular(unsigned mode) { return S_ISREG(mode); }
bool IsFolder(unsigned mode) { return S_ISDIR(mode); }
#endif

// The folder part of a path with its separator, and the name.
void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
#if defined(_WIN32)
    const std::size_t cut = path.find_last_of("/\\:");
#else
    const std::size_t cut = path.find_last_of('/');
#endif
    folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    name = cut == std::string::npos ? path : path.substr(cut + 1);
}

// A temporary file of our own beside the final one, made with O_EXCL so that
// it is never one that was there; -1 with errno set when none can be made.
int MakeTemporary(const std::string& final, std::string& temporary)
{
    std::string folder, name;
    SplitPath(final, folder, name);
    for (int attempt = 0; attempt < kMostTemporaryTries; ++attempt) {
        temporary = folder + "." + name + ".talvane-" + std::to_string(ProcessNumber()) + "-" + std::to_string(attempt);
#if defined(_WIN32)
        const int fd = _open(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

int CloseFile(int fd)
{
#if defined(_WIN32)
    return _close(fd);
#else
    return close(fd);
#endif
}

bool RenameOver(const std::string& from, const std::string& to, std::string& why)
{
#if defined(_WIN32)
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD code = GetLastError();
    why = "cannot rename the file written beside it (system error " + std::to_string(code) + ")";
#else
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    why = "cannot rename the file written beside it: " + SystemReason(errno);
#endif
    return false;
}

#if !defined(_WIN32)
// SIGPIPE held off this thread while a FIFO or a pipe is written, so that a
// reader that leaves is an EPIPE of the write, not the end of the program;
// one the writes raised is taken before the mask is put back.
class NoPipeSignal {
public:
    NoPipeSignal()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_before);
    }
    ~NoPipeSignal()
    {
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        if (!m_wasPending && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none{0, 0};
            sigtimedwait(&m_pipe, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    NoPipeSignal(const NoPipeSignal&) = delete;
    NoPipeSignal& operator=(const NoPipeSignal&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_before;
    bool m_wasPending = false;
};
#endif

}  // namespace

constexpr std::chrono::milliseconds WriteStop::kGrace;

bool WriteStop::Over()
{
    if (!m_asked || !m_asked())
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (!m_seen) {
        m_seen = true;
        m_first = now;
    }
    return now - m_first >= kGrace;
}

OutputFile::~OutputFile()
{
    if (m_open)
        Abandon();
}

bool OutputFile::Open(const std::string& path, std::string& why, WriteStop* stop)
{
    m_stop = stop;
    return Try(path, true, why);
}

bool OutputFile::OpenForAnother(const std::string& path, std::string& why) { return Try(path, false, why); }

bool OutputFile::Try(const std::string& path, bool ours, std::string& why)
{
    if (m_open)
        Abandon();
    m_path = m_final = m_writing = path;
    m_failed = m_inPlace = false;
    why.clear();
    const std::string cannot = "cannot write " + path + ": ";
    if (path.empty()) {
        why = "cannot write a file of no name";
        return false;
    }
    struct stat status {};
    const bool there = stat(path.c_str(), &status) == 0;
    if (!there && errno != ENOENT) {
        why = cannot + SystemReason(errno);
        return false;
    }
    m_regular = !there || IsRegular(static_cast<unsigned>(status.st_mode));
#if !defined(_WIN32)
    // /dev/stdout, /dev/fd/N or /proc/self/fd/N of a regular file names a
    // descriptor the program shares (its standard output sent to a file):
    // that file is appended to in place, never replaced under the others.
    const bool descriptor = path.compare(0, 5, "/dev/") == 0 || path.compare(0, 6, "/proc/") == 0;
    if (there && m_regular && descriptor)
        m_regular = false;
#endif
    if (there && IsFolder(static_cast<unsigned>(status.st_mode))) {
        why = cannot + "it is a folder";
        return false;
    }
    if (!m_regular) {
        if (!ours) {
            why = cannot + "not a regular file, which this output must be";
            return false;
        }
#if defined(_WIN32)
        m_fd = _open(path.c_str(), _O_WRONLY | _O_BINARY);
#else
        // O_NONBLOCK: a FIFO that no program reads fails at once (ENXIO)
        // instead of waiting for one, and the writes wait only in poll;
        // O_APPEND: a file behind a descriptor gets the output after what
        // the program wrote to it.
        m_fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
#endif
        if (m_fd < 0) {
            why = cannot + (errno == ENXIO ? std::string("no program reads it") : SystemReason(errno));
            return false;
        }
        m_open = true;
        return true;
    }
#if !defined(_WIN32)
    // A symbolic link stays one: the file it names is the one replaced.
    struct stat link {};
    if (there && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (!realpath(path.c_str(), resolved)) {
            why = cannot + SystemReason(errno);
            return false;
        }
        m_final = resolved;
    }
    if (there && access(m_final.c_str(), W_OK) != 0) {
#else
    if (there && _access(m_final.c_str(), 2) != 0) {
#endif
        why = cannot + SystemReason(errno);
        return false;
    }
#if defined(_WIN32)
    // There a file its writer holds open (the trace driver's recording, held
    // until the program ends) cannot be renamed: the other writer writes it
    // in place, emptied now, after the check.
    if (!ours) {
        const int fd = _open(m_final.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            why = cannot + SystemReason(errno);
            return false;
        }
        CloseFile(fd);
        m_writing = m_final;
        m_inPlace = m_open = true;
        return true;
    }
#endif
    m_fd = MakeTemporary(m_final, m_writing);
    if (m_fd < 0) {
        why = cannot + "the file beside it that is renamed over it at the end cannot be made: " + SystemReason(errno);
        m_writing = path;
        return false;
    }
#if !defined(_WIN32)
    if (there)  // the file replaced keeps its permissions
        fchmod(m_fd, status.st_mode & 07777);
#endif
    if (!ours) {
        CloseFile(m_fd);
        m_fd = -1;
    }
    m_open = true;
    return true;
}

bool OutputFile::Failed(const std::string& reason, std::string& why)
{
    m_failed = true;
    why = "cannot write " + m_path + ": " + reason;
    return false;
}

bool OutputFile::Write(const std::string& text, std::string& why)
{
    why.clear();
    if (!m_open || m_fd < 0)
        return Failed("it is not open", why);
    if (m_failed)
        return Failed("an earlier write failed", why);
    const char* data = text.data();
    std::size_t left = text.size();
#if defined(_WIN32)
    while (left > 0) {
        const unsigned piece = left > (1u << 30) ? (1u << 30) : static_cast<unsigned>(left);
        const int wrote = _write(m_fd, data, piece);
        if (wrote <= 0)
            return Failed(SystemReason(errno), why);
        data += wrote;
        left -= static_cast<std::size_t>(wrote);
    }
#else
    NoPipeSignal noPipeSignal;
    while (left > 0) {
        const ssize_t wrote = write(m_fd, data, left);
        if (wrote > 0) {
            data += wrote;
            left -= static_cast<std::size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0 && errno == EPIPE)
            return Failed("its reader has left", why);
        if (wrote == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return Failed(wrote == 0 ? std::string("it takes no more") : SystemReason(errno), why);
        // The reader is slow: wait for room in slices, giving way to a stop.
        for (;;) {
            if (m_stop && m_stop->Over())
                return Failed("its reader took no more before the stop", why);
            pollfd room{m_fd, POLLOUT, 0};
            const int ready = poll(&room, 1, kSliceMs);
            if (ready > 0 || (ready < 0 && errno != EINTR))
                break;  // room, or the reader gone: the write says which
        }
    }
#endif
    return true;
}

void OutputFile::Close()
{
    if (m_fd >= 0)
        CloseFile(m_fd);
    m_fd = -1;
    m_open = false;
}

bool OutputFile::Finish(std::string& why)
{
    why.clear();
    if (!m_open)
        return Failed("it is not open", why);
    if (m_failed) {
        Abandon();
        return Failed("a write failed", why);
    }
    if (!m_regular || m_inPlace) {
        const bool closed = m_fd < 0 || CloseFile(m_fd) == 0;
        const int code = errno;
        m_fd = -1;
        m_open = false;
        return closed || Failed(SystemReason(code), why);
    }
    std::string reason;
#if defined(_WIN32)
    const bool written = m_fd < 0 || (_commit(m_fd) == 0 && _close(m_fd) == 0);
#else
    const bool written = m_fd < 0 || (fsync(m_fd) == 0 && close(m_fd) == 0);
#endif
    if (!written)
        reason = SystemReason(errno);
    m_fd = -1;
    if (written && RenameOver(m_writing, m_final, reason)) {
        m_open = false;
        return true;
    }
    Abandon();
    return Failed(reason, why);
}

void OutputFile::Abandon()
{
    const bool temporary = m_open && m_regular && !m_inPlace;
    Close();
    if (temporary)
        std::remove(m_writing.c_str());
}

}  // namespace talvane_common
