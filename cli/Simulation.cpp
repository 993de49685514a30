// The simulated station of the talvane program. Naming the loaded bus library
// for the library's driver binding is the only platform-specific part.

#include "Simulation.h"

#include <SimTester.h>

#include <talvane/TalvaneDLL.h>

#include <cstdlib>
#include <memory>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace talvane_cli {
namespace {

std::shared_ptr<sim::SimTester> g_tester;  // lives as long as the program talks to it

void BusSleep(unsigned long milliseconds, int alertable, void* /*context*/)
{
    simbus::RecordSleep(milliseconds, alertable != 0);
}

// The file of the simulated bus library this program is linked with, so that
// the library binds the same bus, not a second copy of it.
bool BusLibraryPath(std::string& path)
{
#if defined(_WIN32)
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&simbus::Reset), &module))
        return false;
    char buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    path.assign(buffer, length);
    return true;
#else
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&simbus::Reset), &info) || !info.dli_fname)
        return false;
    path = info.dli_fname;
    return true;
#endif
}

bool PointLibraryAt(const std::string& path)
{
#if defined(_WIN32)
    return _putenv_s("TALVANE_GPIB_LIBRARY", path.c_str()) == 0;
#else
    return setenv("TALVANE_GPIB_LIBRARY", path.c_str(), 1) == 0;
#endif
}

}  // namespace

bool StartSimulation(const SimulationOptions& options, std::string& error)
{
    std::string path;
    if (!BusLibraryPath(path) || !PointLibraryAt(path)) {
        error = "cannot name the simulated bus library for the driver binding";
        return false;
    }
    simbus::Reset();
    simbus::UseRealTime(options.realTime);
    if (!options.realTime)
        TalvaneSetSleepHook(&BusSleep, nullptr);
    g_tester = sim::AttachTester(options.scenario, options.address);
    return true;
}

std::vector<std::string> SimulationTranscript() { return simbus::Transcript(); }

}  // namespace talvane_cli
