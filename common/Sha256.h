#pragma once
// SHA-256 (FIPS 180-4), for the ids of schema-1 records (the digest of the
// file's bytes) and a limit file's digest in the records that name it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace talvane_common {

class Sha256 {
public:
    Sha256();
    void Update(const void* bytes, std::size_t size);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // The digest of everything updated; the object is spent after it.
    std::array<std::uint8_t, 32> Final();

private:
    void Block(const std::uint8_t* block);

    std::uint32_t m_state[8];
    std::uint8_t m_buffer[64];
    std::size_t m_buffered = 0;
    std::uint64_t m_bytes = 0;
};

// The digest as 64 lowercase hex digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace talvane_common
