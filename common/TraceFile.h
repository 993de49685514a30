#pragma once
// Reading a bus trace a line at a time, from a file or from text already
// read, without ever holding more than one line: `talvane trace show`,
// `talvane replay` and the replay driver stream a trace of any length in
// bounded memory. Blank lines and lines that begin with '#' are skipped; a
// line longer than any the trace driver writes is refused without being read
// whole, and only a regular file is read (a FIFO, a device or a folder is
// refused at once, never waited on).

#include "TraceLine.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace talvane_common {

// The longest read a trace line is read with: what a host reads at most in
// one ibrd of a session (the library's longest reply is far shorter).
constexpr std::size_t kMostTracedRead = std::size_t(1) << 20;
// The longest trace line: such a read with every byte escaped ("\x00"), and
// the fields around it.
constexpr std::size_t kMostTraceLine = 4 * kMostTracedRead + 1024;

class TraceReader {
public:
    TraceReader() = default;
    ~TraceReader();
    TraceReader(const TraceReader&) = delete;
    TraceReader& operator=(const TraceReader&) = delete;

    // Opens a regular file; false with the reason ("cannot read PATH: ...").
    bool Open(const std::string& path, std::string& why);
    // Reads the text instead of a file.
    void Take(std::string text);

    // The next call of the trace. False at its end (why empty), at a read
    // error, or at a line that is no trace line (why: "line N: ...", with a
    // short piece of the line); an ibdev that opened needs its descriptor.
    bool Next(TraceLine& line, std::string& why);
    // The file line of the call Next gave last, from 1.
    std::size_t LineNumber() const { return m_lineNumber; }

private:
    bool Fill();
    // One line without its line feed; false at the end. tooLong when it
    // holds more than kMostTraceLine bytes (text then holds the first ones).
    bool ReadLine(std::string& text, bool& tooLong);

    std::FILE* m_file = nullptr;
    std::string m_path;
    bool m_readError = false;
    std::vector<char> m_chunk;
    std::string m_text;
    const char* m_data = nullptr;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    std::size_t m_lineNumber = 0;
};

}  // namespace talvane_common
