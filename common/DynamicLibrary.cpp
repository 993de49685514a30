// dlopen/dlsym on POSIX, LoadLibraryA/GetProcAddress on Windows.

#include "DynamicLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <vector>
#endif

namespace talvane_common {
namespace {
#if !defined(_WIN32)
// What a Windows host would see from GetLastError for the same failures.
constexpr long kModuleNotFound = 126;
constexpr long kProcNotFound = 127;
long g_lastError = 0;
std::string g_lastErrorText;

// Call this straight after the failing dlopen or dlsym: dlerror hands out its message once and
// then forgets it, so the text is copied here for LastLoadErrorText.
void KeepLoadError(long code)
{
    g_lastError = code;
    const char* text = dlerror();
    g_lastErrorText = text ? text : "";
}

struct LoadedObjects {
    const char* fileStart;
    std::vector<std::string> paths;
};

// Called by dl_iterate_phdr for each loaded object. It only gathers paths; returning 0 keeps the
// walk going, and any other value would end it.
int CollectLoadedObject(struct dl_phdr_info* info, std::size_t /*size*/, void* context)
{
    const char* name = info->dlpi_name;
    // The main program is usually listed with an empty name, which could not be opened by path
    // later.
    if (!name || !*name)
        return 0;
    const char* slash = std::strrchr(name, '/');
    const char* file = slash ? slash + 1 : name;
    LoadedObjects& objects = *static_cast<LoadedObjects*>(context);
    // Compares only the start of the file name, so "libgpib.so" matches /usr/lib/libgpib.so.0 as
    // well as a longer version suffix.
    if (std::strncmp(file, objects.fileStart, std::strlen(objects.fileStart)) == 0)
        objects.paths.push_back(name);
    return 0;
}
#endif
}  // namespace

LibraryHandle LoadDriverLibrary(const char* path, DependencySearch search)
{
#if defined(_WIN32)
    // The altered search starts in the folder of the path given, so that path has to be absolute.
    if (search == DependencySearch::BesideTheLibrary)
        return reinterpret_cast<LibraryHandle>(LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    return reinterpret_cast<LibraryHandle>(LoadLibraryA(path));
#else
    (void)search;
    // RTLD_NOW makes an unresolved function fail the load here instead of in the middle of a
    // driver call. RTLD_LOCAL keeps the library's symbols out of the global scope, where the same
    // names may exist in another driver.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        KeepLoadError(kModuleNotFound);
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
        KeepLoadError(kProcNotFound);
    return symbol;
#endif
}

void FreeDriverLibrary(LibraryHandle library)
{
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}

// Meaningful only right after a load or look-up returned null. On POSIX a later success does not
// reset the code; on Windows other system calls of the thread may overwrite it.
long LastLoadError()
{
#if defined(_WIN32)
    return static_cast<long>(GetLastError());
#else
    return g_lastError;
#endif
}

std::string LastLoadErrorText()
{
#if defined(_WIN32)
    // Read before anything else, since the calls below may change it.
    const DWORD code = GetLastError();
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
    // A length of 0 means the system has no message; the text then falls back to the number, as in
    // "system error 126".
    std::string words(text, length < sizeof text ? length : 0);
    // System messages end in a line break, which would split the caller's own line.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' '))
        words.pop_back();
    return words.empty() ? "system error " + std::to_string(code) : words;
#else
    return g_lastErrorText;
#endif
}

const char* DefaultDriverName()
{
#if defined(_WIN32)
    return "GPIB-32.DLL";
#else
    return "libgpib.so.0";
#endif
}

bool LoadedLibraryPath(LibraryHandle library, const char* symbol, std::string& path)
{
#if defined(_WIN32)
    (void)symbol;
    char buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(reinterpret_cast<HMODULE>(library), buffer, MAX_PATH);
    // A path that does not fit is cut and reported with the full buffer size, so a length of
    // MAX_PATH is refused too.
    if (length == 0 || length >= MAX_PATH)
        return false;
    path.assign(buffer, length);
    return true;
#else
    Dl_info info{};
    // dlsym also searches the library's dependencies, so the symbol must be one the library
    // defines itself, or the path is that of another file. An absent symbol gives a null address,
    // which dladdr does not resolve.
    if (!dladdr(dlsym(library, symbol), &info) || !info.dli_fname)
        return false;
    path = info.dli_fname;
    return true;
#endif
}

void* FindLoadedSymbol(const char* windowsModule, const char* posixFileStart, const char* name)
{
#if defined(_WIN32)
    (void)posixFileStart;
    // Takes no reference on the module, so there is nothing to free.
    HMODULE library = GetModuleHandleA(windowsModule);
    if (!library)
        return nullptr;
    // GetProcAddress hands every export back as a FARPROC; the address goes
    // through void* to the caller's own type.
    return reinterpret_cast<void*>(GetProcAddress(library, name));
#else
    (void)windowsModule;
    if (void* symbol = dlsym(RTLD_DEFAULT, name))
        return symbol;
    // Opening a library is not allowed while the loaded objects are walked:
    // gather their names first.
    LoadedObjects objects{posixFileStart, {}};
    dl_iterate_phdr(&CollectLoadedObject, &objects);
    for (const std::string& path : objects.paths) {
        // RTLD_NOLOAD gives a handle only for an object still loaded, and that handle counts as a
        // reference that must be closed again.
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            continue;
        void* symbol = dlsym(library, name);
        dlclose(library);  // the host's own reference keeps it loaded
        if (symbol)
            return symbol;
    }
    return nullptr;
#endif
}

}  // namespace talvane_common
