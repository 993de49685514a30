// GetSystemDirectoryA on Windows; the plain name elsewhere.

#include "StationDriver.h"

#include "DynamicLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace talvane_common {

std::string StationDriverPath()
{
#if defined(_WIN32)
    char folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    // GetSystemDirectoryA returns 0 when it fails and the size it needs when the buffer is too
    // small; both fall through to the plain name.
    if (length > 0 && length < MAX_PATH)
        return std::string(folder, length) + "\\" + DefaultDriverName();
#endif
    return DefaultDriverName();
}

}  // namespace talvane_common
