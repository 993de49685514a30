// Line framing of talvane serve's clients.

#include "Framing.h"

namespace talvane_cli {
namespace {

// Builds each line byte by byte in state that outlasts a Feed call, so a line, or an ESC and its
// byte, may arrive split over several reads.
constexpr char kEscape = 0x1B;

}  // namespace

void LineFramer::End(std::vector<std::string>& lines)
{
    // Just one carriage return goes: "A\r\r\n" gives "A\r", and "\r\n" alone gives no line.
    if (m_framing == Framing::Raw && !m_line.empty() && m_line.back() == '\r')
        m_line.pop_back();
    if (!m_line.empty())
        lines.push_back(m_line);
    m_line.clear();
}

bool LineFramer::Feed(const char* bytes, std::size_t count, std::vector<std::string>& lines)
{
    for (std::size_t i = 0; i < count && !m_over; ++i) {
        const char c = bytes[i];
        if (m_framing == Framing::Adapter) {
            if (m_escaped) {
                m_escaped = false;
            } else if (c == kEscape) {
                m_escaped = true;
            } else if (c == '\n' || c == '\r') {
                End(lines);
                continue;
            }
        } else if (c == '\n') {
            End(lines);
            continue;
        }
        // Checked before the byte is added, so a line of exactly m_most bytes still passes if its
        // end comes next.
        if (m_line.size() >= m_most) {
            m_over = true;
            m_line.clear();
            m_line.shrink_to_fit();
            break;
        }
        m_line.push_back(c);
    }
    return !m_over;
}

}  // namespace talvane_cli
