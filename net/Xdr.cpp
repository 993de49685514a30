// XDR words, opaque data and strings.

#include "Xdr.h"

namespace talvane_net {
namespace {

constexpr std::size_t kWord = 4;

// The outer remainder turns a full word of padding into none: 5 bytes need 3 more, while 8 bytes
// give 4 - 0 = 4 and then 0.
std::size_t Padding(std::size_t size) { return (kWord - size % kWord) % kWord; }

}  // namespace

void XdrWriter::U32(std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        m_bytes += static_cast<char>((value >> shift) & 0xFF);
}

void XdrWriter::Opaque(const std::string& bytes)
{
    U32(static_cast<std::uint32_t>(bytes.size()));
    m_bytes += bytes;
    m_bytes.append(Padding(bytes.size()), '\0');
}

bool XdrReader::U32(std::uint32_t& value)
{
    if (!m_ok || Left() < kWord)
        return Fail();
    value = 0;
    for (std::size_t i = 0; i < kWord; ++i)
        value = (value << 8) | static_cast<unsigned char>(m_bytes[m_at + i]);
    m_at += kWord;
    return true;
}

bool XdrReader::I32(std::int32_t& value)
{
    std::uint32_t word = 0;
    if (!U32(word))
        return false;
    // Converts without casting a word that does not fit a signed type: 0xFFFFFFFE has the
    // complement 1, so the result is -1 - 1 = -2.
    value = word > 0x7FFFFFFFu ? -static_cast<std::int32_t>(~word) - 1 : static_cast<std::int32_t>(word);
    return true;
}

bool XdrReader::Bool(bool& value)
{
    std::uint32_t word = 0;
    if (!U32(word))
        return false;
    if (word > 1)
        return Fail();
    value = word == 1;
    return true;
}

bool XdrReader::Opaque(std::string& bytes, std::size_t most)
{
    std::uint32_t size = 0;
    if (!U32(size))
        return false;
    // The size is held to Left() before it is subtracted, so the difference cannot wrap. The
    // padding must be there too: a 5-byte string needs 8 bytes left.
    if (size > most || size > Left() || Padding(size) > Left() - size)
        return Fail();
    bytes.assign(m_bytes + m_at, size);
    m_at += size + Padding(size);
    return true;
}

}  // namespace talvane_net
