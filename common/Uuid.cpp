// Version-4 UUIDs: 122 random bits from the system, the version and variant
// bits set as RFC 4122 places them.

#ifdef _WIN32
#define _CRT_RAND_S
#include <stdlib.h>
#else
#include <cerrno>
#include <sys/random.h>
#endif

#include "Uuid.h"

#include <cstdint>
#include <cstdio>

namespace talvane_common {
namespace {

bool RandomBytes(std::uint8_t* bytes, std::size_t size)
{
#ifdef _WIN32
    for (std::size_t i = 0; i < size; i += 4) {
        unsigned int word = 0;
        if (rand_s(&word) != 0)
            return false;
        for (std::size_t j = 0; j < 4 && i + j < size; ++j)
            bytes[i + j] = std::uint8_t(word >> (8 * j));
    }
    return true;
#else
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = getrandom(bytes + got, size - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += std::size_t(n);
    }
    return true;
#endif
}

}  // namespace

std::optional<std::string> NewUuidV4()
{
    std::uint8_t b[16];
    if (!RandomBytes(b, sizeof b))
        return std::nullopt;
    b[6] = std::uint8_t((b[6] & 0x0f) | 0x40);
    b[8] = std::uint8_t((b[8] & 0x3f) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return std::string(text);
}

}  // namespace talvane_common
