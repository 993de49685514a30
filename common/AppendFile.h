#pragma once
// A file that lines are appended to, each with one system call and no buffer
// of ours: a host that crashes leaves every line written so far, and several
// processes appending to one file never tear each other's lines (O_APPEND on
// POSIX; on Windows the write at the end of the file under a lock of it).

#include <string>

namespace talvane_driver {

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens (creating) the file; false with the system's reason.
    bool Open(const std::string& path, std::string& why);
    bool IsOpen() const;
    // Appends the text in one write; false when the system took less.
    bool Append(const std::string& text);

private:
#if defined(_WIN32)
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

}  // namespace talvane_driver
