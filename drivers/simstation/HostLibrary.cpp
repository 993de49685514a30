// Finding TalvaneDLL in the host process: by module name on Windows; on
// POSIX in the global scope, else among the loaded objects (a host that
// loaded it with RTLD_LOCAL).

#include "HostLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>
#endif

namespace simstation {
namespace {

const char* const kSetterName = "TalvaneSetSleepHook";

#if !defined(_WIN32)
const char* const kLibraryStem = "libTalvaneDLL.so";

int CollectLibrary(struct dl_phdr_info* info, std::size_t /*size*/, void* context)
{
    const char* name = info->dlpi_name;
    if (!name || !*name)
        return 0;
    const char* slash = std::strrchr(name, '/');
    const char* file = slash ? slash + 1 : name;
    if (std::strncmp(file, kLibraryStem, std::strlen(kLibraryStem)) == 0)
        static_cast<std::vector<std::string>*>(context)->push_back(name);
    return 0;
}
#endif

}  // namespace

SleepHookSetter FindSleepHookSetter()
{
#if defined(_WIN32)
    HMODULE library = GetModuleHandleA("TalvaneDLL.dll");
    if (!library)
        return nullptr;
    // GetProcAddress hands every export back as a FARPROC; the address goes
    // through void* to the setter's own type.
    void* symbol = reinterpret_cast<void*>(GetProcAddress(library, kSetterName));
    return reinterpret_cast<SleepHookSetter>(symbol);
#else
    if (void* symbol = dlsym(RTLD_DEFAULT, kSetterName))
        return reinterpret_cast<SleepHookSetter>(symbol);
    // Opening a library is not allowed while the loaded objects are walked:
    // gather their names first.
    std::vector<std::string> libraries;
    dl_iterate_phdr(&CollectLibrary, &libraries);
    for (const std::string& path : libraries) {
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            continue;
        void* symbol = dlsym(library, kSetterName);
        dlclose(library);  // the host's own reference keeps it loaded
        if (symbol)
            return reinterpret_cast<SleepHookSetter>(symbol);
    }
    return nullptr;
#endif
}

}  // namespace simstation
