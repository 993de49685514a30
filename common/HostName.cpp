// The host's name from the system: gethostname on POSIX, the computer's
// NetBIOS name on Windows.

#include "HostName.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace talvane_common {

std::string HostName()
{
#ifdef _WIN32
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (GetComputerNameA(name, &size) && size > 0)
        return std::string(name, size);
#else
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) == 0 && name[0] != '\0')
        return name;
#endif
    return "unknown";
}

}  // namespace talvane_common
