#pragma once
// XDR, the external data representation that ONC RPC calls and replies of
// VXI-11 (LAN/GPIB gateways, LAN instruments) are written in: big-endian
// 32-bit words, opaque data and strings as a length word and the bytes padded
// to a whole word. The writer appends to a byte string; the reader takes
// words off a record it does not own, and every read is bounded by what is
// left and by the most the caller allows, so that a peer's length word never
// makes it read past the record or reserve memory: a read that does not fit
// fails, and every read after it fails too.

#include <cstddef>
#include <cstdint>
#include <string>

namespace talvane_net {

class XdrWriter {
public:
    void U32(std::uint32_t value);
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void Bool(bool value) { U32(value ? 1 : 0); }
    // A length word, the bytes, and zeros to a whole word.
    void Opaque(const std::string& bytes);
    void String(const std::string& text) { Opaque(text); }

    const std::string& Bytes() const { return m_bytes; }
    std::string Take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

class XdrReader {
public:
    XdrReader(const char* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}
    explicit XdrReader(const std::string& bytes) : XdrReader(bytes.data(), bytes.size()) {}
    // The reader keeps no copy: the bytes must outlive it.
    explicit XdrReader(std::string&&) = delete;

    bool U32(std::uint32_t& value);
    bool I32(std::int32_t& value);
    // 0 or 1; anything else fails.
    bool Bool(bool& value);
    // Opaque data or a string of at most most bytes.
    bool Opaque(std::string& bytes, std::size_t most);
    bool String(std::string& text, std::size_t most) { return Opaque(text, most); }

    // True while every read has fitted.
    bool Ok() const { return m_ok; }
    std::size_t Left() const { return m_size - m_at; }
    // Every read fitted and nothing is left over.
    bool Finished() const { return m_ok && m_at == m_size; }

private:
    bool Fail() { return m_ok = false; }

    const char* m_bytes;
    std::size_t m_size;
    std::size_t m_at = 0;
    bool m_ok = true;
};

}  // namespace talvane_net
