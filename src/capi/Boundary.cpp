// The text copy of the read-only text members.

#include "Boundary.h"

#include <cstring>

namespace talvane {
namespace capi {

// Measures the text within its bound, cuts it to the room in the buffer and closes it with a NUL,
// a null source giving an empty text.
bool CopyText(const char* source, std::size_t bound, char* text, int size)
{
    if (!text || size <= 0)
        return false;
    std::size_t length = 0;
    if (source) {
        const void* end = std::memchr(source, '\0', bound);
        length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - source) : bound;
    }
    // With size 4, "ABCDEF" becomes "ABC" and the NUL.
    if (length > static_cast<std::size_t>(size) - 1)
        length = static_cast<std::size_t>(size) - 1;
    if (length > 0)
        std::memcpy(text, source, length);
    text[length] = '\0';
    return true;
}

}  // namespace capi
}  // namespace talvane
