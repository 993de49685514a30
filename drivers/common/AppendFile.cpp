// Atomic appends: open(O_APPEND) and one write() on POSIX; CreateFileA with
// FILE_APPEND_DATA and one WriteFile on Windows.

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
    // With append access alone, Windows puts each write at the end of the file. The share flags
    // let other processes read, append to, rename or delete it meanwhile.
    HANDLE handle = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileA reports failure with INVALID_HANDLE_VALUE, not null. Returning before the
    // assignment keeps null as the mark of a file that is not open.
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
    DWORD written = 0;
    return m_handle &&
           WriteFile(static_cast<HANDLE>(m_handle), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

#else

AppendFile::~AppendFile()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool AppendFile::Open(const std::string& path, std::string& why)
{
    // O_APPEND moves to the end as part of each write, so several writers do not overwrite one
    // another. An existing file keeps its content.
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
    // An interrupted write that returns -1 has written nothing, so repeating it cannot double the
    // text.
    do
        written = write(m_fd, text.data(), text.size());
    while (written < 0 && errno == EINTR);
    // A short write counts as a failure and is not continued, since the rest could land behind
    // another writer's text.
    return written == static_cast<ssize_t>(text.size());
}

#endif

}  // namespace talvane_driver
