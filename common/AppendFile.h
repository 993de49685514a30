#pragma once
// A file that lines are appended to, each with one system call and no buffer
// of ours: a host that crashes leaves every line written so far, and several
// processes appending to one file never tear each other's lines (O_APPEND on
// POSIX; on Windows the write at the end of the file under a lock of it).
// Only a regular file is taken: a FIFO or a device is refused at once, never
// waited on.

#include <string>

namespace talvane_common {

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens (creating) the file; false with the system's reason, or when it
    // is not a regular file.
    bool Open(const std::string& path, std::string& why);
    bool IsOpen() const;
    // Appends the text in one write; false with the system's reason when it
    // took less.
    bool Append(const std::string& text, std::string& why);

private:
#if defined(_WIN32)
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

}  // namespace talvane_common
