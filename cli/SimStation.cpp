// The simulated station plug-in: the simulated tester on the simulated bus,
// and the library pointed at that bus. Naming the loaded bus library for the
// library's driver binding is the only platform-specific part.

#include "SimStationApi.h"

#include <SimTester.h>

#include <talvane/TalvaneDLL.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

std::shared_ptr<sim::SimTester> g_tester;  // lives as long as the program talks to it
bool g_realTime = false;

void BusSleep(unsigned long milliseconds, int alertable, void* /*context*/)
{
    simbus::RecordSleep(milliseconds, alertable != 0);
}

// The file of the simulated bus library this plug-in is linked with, so that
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

TALVANE_SIM_STATION_API int talvane_sim_start(const char* scenarioName, unsigned seed, int address, int realTime,
                                              TalvaneSimLineSink error, void* context)
{
    sim::Scenario scenario;
    scenario.seed = seed;
    if (!sim::ScenarioByName(scenarioName ? scenarioName : "", scenario)) {
        const std::string reason = std::string("no scenario \"") + (scenarioName ? scenarioName : "") +
                                   "\" (see: talvane scenarios)";
        error(reason.c_str(), context);
        return 0;
    }
    std::string path;
    if (!BusLibraryPath(path) || !PointLibraryAt(path)) {
        error("cannot name the simulated bus library for the driver binding", context);
        return 0;
    }
    simbus::Reset();
    g_realTime = realTime != 0;
    simbus::UseRealTime(g_realTime);
    TalvaneSetSleepHook(realTime ? nullptr : &BusSleep, nullptr);
    g_tester = sim::AttachTester(scenario, address);
    return 1;
}

TALVANE_SIM_STATION_API void talvane_sim_scenarios(TalvaneSimScenarioSink sink, void* context)
{
    for (const auto& entry : sim::ScenarioList())
        sink(entry.first.c_str(), entry.second.c_str(), context);
}

TALVANE_SIM_STATION_API void talvane_sim_transcript(TalvaneSimLineSink sink, void* context)
{
    for (const std::string& line : simbus::Transcript())
        sink(line.c_str(), context);
}

TALVANE_SIM_STATION_API void talvane_sim_handset_level(long powerControlLevel)
{
    if (g_tester)
        g_tester->Model().state.gsmPowerLevel = powerControlLevel;
}

TALVANE_SIM_STATION_API unsigned long long talvane_sim_now(void) { return simbus::Now(); }

TALVANE_SIM_STATION_API void talvane_sim_pass(unsigned long milliseconds)
{
    if (g_realTime)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    else
        simbus::Advance(milliseconds);
}
