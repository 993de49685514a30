#pragma once
// A file a program writes at the end of a run (the demo's results record, bus
// transcript, profile page and recording; the line's result pages and CSV),
// tried before the run, so that a path that cannot be written costs no run's
// time. A regular file (or a name not there yet) is written beside itself,
// under a temporary name in the same folder, and renamed over its name at the
// end: an earlier file is never cut before the new one is whole. Anything
// else (a FIFO, /dev/stdout, a pipe such as >(jq .), and /dev/stdout or
// /dev/fd/N of a regular file, appended to) is opened once, at the try,
// without waiting (a FIFO that no program reads is refused), and kept open
// to the end; its writes wait for the reader in slices of 10 ms and give
// way to a stop, so that no open or write waits without end.

#include <chrono>
#include <string>

namespace talvane_common {

// The stop the writes of a program's outputs give way to, shared by all of
// them: once the program is asked to stop (Ctrl-C, SIGTERM), an output still
// waits for a slow reader, but all of them together at most kGrace more, so
// that the program ends within its promised 100 ms.
class WriteStop {
public:
    static constexpr std::chrono::milliseconds kGrace{40};

    // asked: whether the program is asked to stop (null: never).
    explicit WriteStop(bool (*asked)()) : m_asked(asked) {}

    // True once the writes must wait no more: the stop was first seen more
    // than kGrace ago.
    bool Over();

private:
    bool (*m_asked)();
    bool m_seen = false;
    std::chrono::steady_clock::time_point m_first;
};

class OutputFile {
public:
    OutputFile() = default;
    // An output not finished is given up (see Abandon).
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Tries the output: false with the reason ("cannot write PATH: ...").
    // A regular file must be one the program may write, in a folder where it
    // may make the temporary file. stop, when given, must outlive the writes.
    bool Open(const std::string& path, std::string& why, WriteStop* stop = nullptr);
    // For an output another writer fills (the trace driver's recording, at
    // WritingPath()): only a regular file or a name not there yet is taken,
    // and no handle of ours stays open on it. On Windows, where a file its
    // writer holds open cannot be renamed, it is written in place: emptied at
    // the try.
    bool OpenForAnother(const std::string& path, std::string& why);

    bool IsOpen() const { return m_open; }
    // The name as given.
    const std::string& Path() const { return m_path; }
    // Where the bytes go until Finish: the temporary file of a regular file,
    // else the name itself.
    const std::string& WritingPath() const { return m_writing; }

    // Writes the text, all of it; false with the reason (a full disk, a
    // reader that left, a reader that took no more once the stop was over).
    // After a failure the output takes no more and Finish fails.
    bool Write(const std::string& text, std::string& why);
    // Ends the output: a regular file is written out and renamed over its
    // name, anything else closed. False with the reason, the earlier file (if
    // any) left as it was.
    bool Finish(std::string& why);
    // Gives the output up: the temporary file is removed, the earlier file
    // left as it was; anything else is closed.
    void Abandon();

private:
    bool Try(const std::string& path, bool ours, std::string& why);
    void Close();
    bool Failed(const std::string& reason, std::string& why);

    std::string m_path;     // as given
    std::string m_final;    // what the temporary file is renamed to (a symbolic link's target)
    std::string m_writing;  // the temporary file, or the name itself
    bool m_open = false;
    bool m_regular = false;
    bool m_failed = false;
    bool m_inPlace = false;  // another writer's file on Windows
    WriteStop* m_stop = nullptr;
    int m_fd = -1;
};

}  // namespace talvane_common
