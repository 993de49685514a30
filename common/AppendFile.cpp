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
#include <unistd.h>
#endif

namespace talvane_driver {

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
    m_handle = handle;
    return true;
}
bool AppendFile::IsOpen() const { return m_handle != nullptr; }

bool AppendFile::Append(const std::string& text)
{
    if (!m_handle)
        return false;
    HANDLE handle = static_cast<HANDLE>(m_handle);
    // The whole file locked, so that the end found is still the end when the
    // bytes land there, whichever process appends next.
    OVERLAPPED whole{};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
        return false;
    LARGE_INTEGER none{};
    DWORD written = 0;
    const bool done = SetFilePointerEx(handle, none, nullptr, FILE_END) &&
                      WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                      written == text.size();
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
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    m_fd = fd;
    return true;
}

bool AppendFile::IsOpen() const { return m_fd >= 0; }

bool AppendFile::Append(const std::string& text)
{
    if (m_fd < 0)
        return false;
    ssize_t written;
    do
        written = write(m_fd, text.data(), text.size());
    while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(text.size());
}

#endif

}  // namespace talvane_driver
