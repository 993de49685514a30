// Atomic appends: open(O_APPEND) and one write() on POSIX. On Windows one
// WriteFile at the end of the file while the process holds an exclusive lock
// of the whole file: appends through FILE_APPEND_DATA alone are not atomic
// between processes everywhere (wine tears them).

#include "AppendFile.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace talvane_common {

#if defined(_WIN32)

AppendFile::~AppendFile()
{
    if (m_handle)
        CloseHandle(static_cast<HANDLE>(m_handle));
}

bool AppendFile::Open(const std::string& path, std::string& why)
{
    HANDLE handle = CreateFileA(path.c_str(), FILE_APPEND_DATA | FILE_WRITE_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        why = "system error " + std::to_string(GetLastError());
        return false;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        why = "not a regular file";
        return false;
    }
    m_handle = handle;
    return true;
}
bool AppendFile::IsOpen() const { return m_handle != nullptr; }

bool AppendFile::Append(const std::string& text, std::string& why)
{
    if (!m_handle) {
        why = "the file is not open";
        return false;
    }
    HANDLE handle = static_cast<HANDLE>(m_handle);
    // The whole file locked, so that the end found is still the end when the
    // bytes land there, whichever process appends next.
    OVERLAPPED whole{};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        why = "system error " + std::to_string(GetLastError());
        return false;
    }
    LARGE_INTEGER none{};
    DWORD written = 0;
    const bool done = SetFilePointerEx(handle, none, nullptr, FILE_END) &&
                      WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                      written == text.size();
    if (!done)
        why = "system error " + std::to_string(GetLastError());
    UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole);
    return done;
}
#else

AppendFile::~AppendFile()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool AppendFile::Open(const std::string& path, std::string& why)
{
    // O_NONBLOCK: the open of a FIFO with no reader fails instead of waiting
    // for one; of a regular file it changes nothing.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        why = errno == ENXIO ? "not a regular file" : std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        why = "not a regular file";
        return false;
    }
    m_fd = fd;
    return true;
}

bool AppendFile::IsOpen() const { return m_fd >= 0; }

bool AppendFile::Append(const std::string& text, std::string& why)
{
    if (m_fd < 0) {
        why = "the file is not open";
        return false;
    }
    ssize_t written;
    do
        written = write(m_fd, text.data(), text.size());
    while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(text.size()))
        return true;
    why = written < 0 ? std::strerror(errno) : "the system took " + std::to_string(written) + " of " +
                                                   std::to_string(text.size()) + " bytes";
    return false;
}

#endif

}  // namespace talvane_common
