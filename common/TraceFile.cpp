// Streaming a bus trace: a buffer of the file at a time, one line at a time.
// A file is opened without waiting (O_NONBLOCK on POSIX) and taken only when
// it is a regular file.

#include "TraceFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace talvane_common {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

TraceReader::~TraceReader()
{
    if (m_file)
        std::fclose(m_file);
}

bool TraceReader::Open(const std::string& path, std::string& why)
{
    m_path = path;
#if defined(_WIN32)
    // A folder cannot be opened as a file there: asked first, so that it is
    // named for what it is (Windows has no FIFO among its files).
    struct stat before {};
    // A stat that fails is not reported here: fopen then fails too or succeeds, and its errno
    // gives the reason.
    if (stat(path.c_str(), &before) == 0 && (before.st_mode & S_IFMT) != S_IFREG) {
        why = "cannot read " + path + ": not a regular file";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        why = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    // The opened file itself is asked again, since the path may have come to name something else
    // after the first stat.
    if (fstat(fileno(file), &status) != 0 || (status.st_mode & S_IFMT) != S_IFREG) {
        std::fclose(file);
        why = "cannot read " + path + ": not a regular file";
        return false;
    }
#else
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before fstat could
    // refuse it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        why = "cannot read " + path + ": not a regular file";
        return false;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (!file) {
        why = "cannot read " + path + ": " + std::strerror(errno);
        // Until fdopen succeeds the descriptor is still ours to close. It is closed after
        // strerror, because close may change errno.
        close(fd);
        return false;
    }
#endif
    m_file = file;
    m_chunk.resize(kChunk);
    m_data = m_chunk.data();
    // An empty range makes the first ReadLine call Fill.
    m_begin = m_end = 0;
    return true;
}

void TraceReader::Take(std::string text)
{
    m_text = std::move(text);
    // m_data points into the reader's own m_text, so m_text must not change while lines are being
    // read. With no file open, Fill reports the end once the text is used up.
    m_data = m_text.data();
    m_begin = 0;
    m_end = m_text.size();
}

bool TraceReader::Fill()
{
    if (!m_file)
        return false;
    m_begin = 0;
    m_end = std::fread(m_chunk.data(), 1, m_chunk.size(), m_file);
    // fread gives 0 at the end of the file and at an error alike; ferror separates them, and Next
    // reports the error.
    if (m_end == 0 && std::ferror(m_file))
        m_readError = true;
    return m_end > 0;
}

bool TraceReader::ReadLine(std::string& text, bool& tooLong)
{
    text.clear();
    tooLong = false;
    bool any = false;
    for (;;) {
        // A last line without a line feed still counts as a line, while a file that ends in a line
        // feed yields no empty line after it.
        if (m_begin == m_end && !Fill())
            return any;
        any = true;
        const char* start = m_data + m_begin;
        const std::size_t left = m_end - m_begin;
        const void* feed = std::memchr(start, '\n', left);
        const std::size_t length = feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - start) : left;
        // Tested before appending, so text never grows past kMostTraceLine and the subtraction
        // below cannot wrap. A line of exactly that length is accepted.
        if (text.size() + length > kMostTraceLine) {
            text.append(start, kMostTraceLine - text.size());
            tooLong = true;
            return true;  // the rest of the line is never read
        }
        text.append(start, length);
        // A line may span several buffers: without a feed the whole buffer is used up and the loop
        // fills it again.
        m_begin += length;
        if (feed) {
            ++m_begin;
            return true;
        }
    }
}

bool TraceReader::Next(TraceLine& line, std::string& why)
{
    why.clear();
    std::string text;
    bool tooLong = false;
    while (ReadLine(text, tooLong)) {
        // Skipped lines are counted too, so the number matches the one an editor shows.
        ++m_lineNumber;
        const std::string where = "line " + std::to_string(m_lineNumber) + ": ";
        if (tooLong) {
            why = where + "longer than the " + std::to_string(kMostTraceLine) + " bytes of a trace line: " +
                  Excerpt(text);
            return false;
        }
        if (text.empty() || text == "\r" || text[0] == '#')
            continue;
        // Parsed into a local, so the caller's line stays as it was when this one is refused.
        TraceLine call;
        std::string reason;
        if (!Parse(text, call, reason)) {
            why = where + reason;
            return false;
        }
        // A replay hands this descriptor back to the host, so a successful ibdev cannot be played
        // without it.
        if (call.call.function == "ibdev" && !(call.ibsta & kErr) && !call.hasDescriptor) {
            why = where + "an ibdev line without the descriptor it returned";
            return false;
        }
        line = std::move(call);
        return true;
    }
    if (m_readError)
        why = "cannot read on after line " + std::to_string(m_lineNumber);
    return false;
}

}  // namespace talvane_common
