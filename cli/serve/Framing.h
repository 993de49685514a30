#pragma once
// Cutting a client's byte stream into lines for talvane serve. A raw SCPI
// socket ends a message at its line feed (a carriage return just before it is
// dropped); the adapter protocol ends a line at a line feed or carriage return
// that no ESC (0x1B) escapes, and keeps each ESC with the byte it escapes for
// the session to read. Empty lines are no message. A line may hold any other
// byte, NUL included.
//
// The line in the making is bounded: a line longer than the bound is never
// delivered, and the framer says so once, so that the server can end that
// client's connection instead of holding its bytes without end.

#include <cstddef>
#include <string>
#include <vector>

namespace talvane_cli {

enum class Framing { Raw, Adapter };

class LineFramer {
public:
    static constexpr std::size_t kMostLine = 64 * 1024;

    explicit LineFramer(Framing framing, std::size_t mostLine = kMostLine) : m_framing(framing), m_most(mostLine) {}

    // Takes the bytes that came and appends the lines they end to lines.
    // False once a line has grown past the bound; nothing more is taken then.
    bool Feed(const char* bytes, std::size_t count, std::vector<std::string>& lines);
    // Bytes of a line not yet ended: what a client that disconnects leaves,
    // never delivered.
    std::size_t Pending() const { return m_line.size(); }

private:
    void End(std::vector<std::string>& lines);

    Framing m_framing;
    std::size_t m_most;
    std::string m_line;
    bool m_escaped = false;  // the last byte was an unescaped ESC
    bool m_over = false;
};

}  // namespace talvane_cli
