// The LAN face's replies, byte by byte as they come.

#include "ReplyReader.h"

#include <algorithm>
#include <cstring>

namespace talvane_lan {
namespace {

// The most one receive brings into a read's buffer: what follows a '\n' in
// it is all that is ever kept for the next read.
constexpr std::size_t kMostReceive = 1 << 20;

}  // namespace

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
    m_pending.erase(0, m_at);
    m_at = 0;
    m_pending.append(bytes, size);
}

bool ReplyReader::Deliver(char* buffer, std::size_t count, Delivery& delivery)
{
    const std::size_t room = count - std::min(count, delivery.count);
    const char* const from = m_pending.data() + m_at;
    const std::size_t available = std::min(room, m_pending.size() - m_at);
    const char* const newline = static_cast<const char*>(std::memchr(from, '\n', available));
    const std::size_t taken = newline ? static_cast<std::size_t>(newline - from) + 1 : available;
    if (taken > 0)
        std::memcpy(buffer + delivery.count, from, taken);
    m_at += taken;
    if (Empty())
        Discard();
    delivery.count += taken;
    delivery.end = newline != nullptr;
    return delivery.end || delivery.count == count;
}

char* ReplyReader::Room(char* buffer, std::size_t count, const Delivery& delivery, std::size_t& room) const
{
    room = 0;
    if (m_passOver || !Empty() || delivery.count >= count)
        return nullptr;
    room = std::min(count - delivery.count, kMostReceive);
    return buffer + delivery.count;
}

bool ReplyReader::Came(char* buffer, std::size_t count, std::size_t got, Delivery& delivery)
{
    char* const from = buffer + delivery.count;
    const char* const newline = static_cast<const char*>(std::memchr(from, '\n', got));
    if (newline) {
        const std::size_t taken = static_cast<std::size_t>(newline - from) + 1;
        m_pending.assign(from + taken, got - taken);
        m_at = 0;
        delivery.count += taken;
        delivery.end = true;
        return true;
    }
    delivery.count += got;
    return delivery.count == count;
}

void ReplyReader::PassOver()
{
    const char* const from = m_pending.data() + m_at;
    const char* const newline = static_cast<const char*>(std::memchr(from, '\n', m_pending.size() - m_at));
    if (!newline) {
        Discard();
        m_passOver = true;
        return;
    }
    m_at += static_cast<std::size_t>(newline - from) + 1;
    if (Empty())
        Discard();
}

void ReplyReader::Discard()
{
    m_pending.clear();
    m_at = 0;
}

void ReplyReader::Reset()
{
    Discard();
    m_passOver = false;
}

}  // namespace talvane_lan
