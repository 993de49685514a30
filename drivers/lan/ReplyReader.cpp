// The LAN face's replies, byte by byte as they come.

#include "ReplyReader.h"

#include <algorithm>

namespace talvane_lan {

// Collects incoming bytes in m_pending and hands them out cut at each '\n'. While m_passOver
// stands, Take drops bytes through the next '\n', or the whole chunk when it holds none. Deliver
// and DeliverPart both empty the buffer through Hand, which keeps m_scanned in step.
void ReplyReader::Take(const char* bytes, std::size_t size)
{
    if (m_passOver) {
        const char* const end = bytes + size;
        const char* const newline = std::find(bytes, end, '\n');
        if (newline == end)
            return;
        m_passOver = false;
        size = static_cast<std::size_t>(end - (newline + 1));
        bytes = newline + 1;
    }
    m_pending.append(bytes, size);
}

bool ReplyReader::Deliver(char* buffer, std::size_t count, Delivery& delivery)
{
    const std::size_t end = m_pending.find('\n', m_scanned);
    m_scanned = end == std::string::npos ? m_pending.size() : end;
    // The '\n' itself must fit: "1.25\n" has it at index 4, so count 5 takes all with END, while
    // count 4 takes "1.25" and leaves "\n" for the next read.
    if (end != std::string::npos && end < count) {
        Hand(buffer, end + 1, true, delivery);
        return true;
    }
    if (m_pending.size() >= count) {
        Hand(buffer, count, false, delivery);
        return true;
    }
    return false;
}

void ReplyReader::DeliverPart(char* buffer, std::size_t count, Delivery& delivery)
{
    Hand(buffer, std::min(count, m_pending.size()), false, delivery);
}

void ReplyReader::PassOver()
{
    const std::size_t end = m_pending.find('\n', m_scanned);
    if (end == std::string::npos) {
        Discard();
        m_passOver = true;
        return;
    }
    m_pending.erase(0, end + 1);
    m_scanned = 0;
}

void ReplyReader::Discard()
{
    m_pending.clear();
    m_scanned = 0;
}

void ReplyReader::Reset()
{
    Discard();
    m_passOver = false;
}

void ReplyReader::Hand(char* buffer, std::size_t bytes, bool end, Delivery& delivery)
{
    m_pending.copy(buffer, bytes);
    m_pending.erase(0, bytes);
    // The min keeps the unsigned m_scanned from wrapping: after "1.25\n" it is 4 with 5 bytes
    // handed over, giving 0.
    m_scanned -= std::min(m_scanned, bytes);
    delivery.count = bytes;
    delivery.end = end;
}

}  // namespace talvane_lan
