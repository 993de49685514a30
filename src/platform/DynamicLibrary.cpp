// dlopen/dlsym on POSIX, LoadLibraryA/GetProcAddress on Windows.

#include "DynamicLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace talvane {
namespace {
#if !defined(_WIN32)
// What a Windows host would see from GetLastError for the same failures.
constexpr long kModuleNotFound = 126;
constexpr long kProcNotFound = 127;
// A later success does not reset this, so it has meaning only straight after a null result.
long g_lastError = 0;
#endif
}  // namespace

LibraryHandle LoadDriverLibrary(const char* path)
{
#if defined(_WIN32)
    return reinterpret_cast<LibraryHandle>(LoadLibraryA(path));
#else
    // RTLD_NOW resolves the driver's own undefined symbols here, so a missing dependency fails the
    // load instead of a later call; RTLD_LOCAL keeps its names from binding in libraries loaded
    // afterwards.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        g_lastError = kModuleNotFound;
    return handle;
#endif
}

void* FindDriverSymbol(LibraryHandle library, const char* name)
{
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
#else
    void* symbol = dlsym(library, name);
    if (!symbol)
        g_lastError = kProcNotFound;
    return symbol;
#endif
}

// Pointers obtained from FindDriverSymbol must not be called once the library is unloaded.
void FreeDriverLibrary(LibraryHandle library)
{
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}

long LastLoadError()
{
#if defined(_WIN32)
    // Per-thread and overwritten by other system calls: read it on the failing thread, at once.
    return static_cast<long>(GetLastError());
#else
    return g_lastError;
#endif
}

const char* DefaultDriverName()
{
#if defined(_WIN32)
    return "GPIB-32.DLL";
#else
    // Having no slash, the name is looked up along the dynamic loader's search path.
    return "libgpib.so.0";
#endif
}

}  // namespace talvane
