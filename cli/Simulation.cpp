// Finding and loading the simulated station plug-in. The program looks beside
// itself first (the build folder), then in the folder the install gives the
// plug-in, relative to the program: on Windows with the simulated GPIB-32.dll
// beside it, so that the plug-in's own folder is searched for it first.

#include "Simulation.h"

#include "SimStationApi.h"

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

#ifndef TALVANE_SIM_STATION_FILE
#error TALVANE_SIM_STATION_FILE names the plug-in file
#endif
#ifndef TALVANE_SIM_STATION_DIR
#define TALVANE_SIM_STATION_DIR "../lib"
#endif

namespace talvane_cli {
namespace {

// Keeps the plug-in's entry points for the whole program. StartSimulation and SimulationScenarios
// go through Load, which fills the pointers once; the other calls never load anything and act only
// after a successful start. The pointers may be called only once loaded is true, since a failed
// Load can leave some of them null.
struct Station {
    bool loaded = false;
    std::string error;
    TalvaneSimStart start = nullptr;
    TalvaneSimScenarios scenarios = nullptr;
    TalvaneSimTranscript transcript = nullptr;
    TalvaneSimHandsetLevel handsetLevel = nullptr;
    TalvaneSimNow now = nullptr;
    TalvaneSimPass pass = nullptr;
    // Set when the plug-in's start has returned 1; listing the scenarios loads the plug-in but
    // leaves this false.
    bool started = false;
};

Station g_station;

#if defined(_WIN32)
const char kSeparator = '\\';
#else
const char kSeparator = '/';
#endif

// The folder of the running program, with a trailing separator; empty when
// the system cannot say.
std::string ProgramFolder()
{
    std::string path;
#if defined(_WIN32)
    char buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A path that does not fit is cut and the returned length equals the buffer size, so length >=
    // MAX_PATH means a truncated path, not a usable one.
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    path.assign(buffer, length);
#else
    char buffer[PATH_MAX] = {};
    // readlink writes no terminating zero and returns -1 on failure, so the path is taken by its
    // length, which must be checked first.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return std::string();
    path.assign(buffer, static_cast<std::size_t>(length));
#endif
    // Keeps everything up to and including the last separator: "/opt/talvane/bin/talvane" gives
    // "/opt/talvane/bin/".
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

void* OpenLibrary(const std::string& path)
{
#if defined(_WIN32)
    // The altered search path makes Windows look for the plug-in's own dependencies in the
    // plug-in's folder instead of the program's; it needs an absolute path.
    return reinterpret_cast<void*>(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
#else
    // RTLD_NOW makes an unresolved symbol fail here, at load, and not in the middle of a later
    // call; RTLD_GLOBAL offers the plug-in's symbols to libraries loaded after it.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
#endif
}

void* Symbol(void* library, const char* name)
{
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

// Takes the pointer's type from the field it fills. The cast checks nothing, so the typedefs in
// SimStationApi.h must match the plug-in's definitions exactly.
template <typename Function>
bool Bind(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(Symbol(library, name));
    return function != nullptr;
}

bool Load()
{
    if (g_station.loaded)
        return true;
    const std::string folder = ProgramFolder();
    std::string relative = TALVANE_SIM_STATION_DIR;
    // The folder is configured with forward slashes; on Windows they become backslashes before the
    // path goes to the loader.
    for (char& c : relative)
        if (c == '/')
            c = kSeparator;
    // With the program in "/opt/talvane/bin/" and the folder "../lib", the second candidate is the
    // plug-in file in "/opt/talvane/bin/../lib/". An empty program folder skips both, so that no
    // bare relative name reaches the loader's own search.
    const std::string candidates[] = {folder + TALVANE_SIM_STATION_FILE,
                                      folder + relative + kSeparator + TALVANE_SIM_STATION_FILE};
    void* library = nullptr;
    for (const std::string& candidate : candidates)
        if (!folder.empty() && (library = OpenLibrary(candidate)) != nullptr)
            break;
    if (!library) {
        g_station.error = "cannot load the simulated station " + candidates[1];
        return false;
    }
    if (!Bind(library, TALVANE_SIM_START, g_station.start) ||
        !Bind(library, TALVANE_SIM_SCENARIOS, g_station.scenarios) ||
        !Bind(library, TALVANE_SIM_TRANSCRIPT, g_station.transcript) ||
        !Bind(library, TALVANE_SIM_HANDSET_LEVEL, g_station.handsetLevel) ||
        !Bind(library, TALVANE_SIM_NOW, g_station.now) || !Bind(library, TALVANE_SIM_PASS, g_station.pass)) {
        g_station.error = "the simulated station library lacks its entry points";
        return false;
    }
    // Set last, after every entry point is bound, because a later Load returns at once on this
    // flag.
    g_station.loaded = true;  // stays loaded to the end of the program
    return true;
}

void AppendLine(const char* text, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(text); }

// Copies the text, as the sinks must: the plug-in builds a reason in a local string that is gone
// once its start returns.
void SetText(const char* text, void* context) { *static_cast<std::string*>(context) = text; }

void AppendScenario(const char* name, const char* description, void* context)
{
    static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(name, description);
}

}  // namespace

bool StartSimulation(const SimulationOptions& options, std::string& error)
{
    if (!Load()) {
        error = g_station.error;
        return false;
    }
    if (!g_station.start(options.scenario.c_str(), options.seed, options.address, options.realTime ? 1 : 0, &SetText,
                         &error))
        return false;
    g_station.started = true;
    return true;
}

bool SimulationScenarios(std::vector<std::pair<std::string, std::string>>& list, std::string& error)
{
    if (!Load()) {
        error = g_station.error;
        return false;
    }
    g_station.scenarios(&AppendScenario, &list);
    return true;
}

std::vector<std::string> SimulationTranscript()
{
    std::vector<std::string> lines;
    if (g_station.started)
        g_station.transcript(&AppendLine, &lines);
    return lines;
}

void SimulationHandsetLevel(long powerControlLevel)
{
    if (g_station.started)
        g_station.handsetLevel(powerControlLevel);
}

// Reads 0 until a station has started, the same value as a clock that has not moved.
unsigned long long SimulationNow() { return g_station.started ? g_station.now() : 0; }

}  // namespace talvane_cli

namespace talvane_cli {

void SimulationPass(unsigned long milliseconds)
{
    // Without a started station this returns at once and no time passes, not even real time.
    if (g_station.started)
        g_station.pass(milliseconds);
}

}  // namespace talvane_cli
