// The talvane program's way to the simulated station: the station driver of
// drivers/simstation, selected the way any host selects it. The program sets
// the TALVANE_SIM_* variables from its options, points TALVANE_GPIB_LIBRARY at
// the driver for the library, and loads the same driver for the transcript,
// the clock and the handset. It looks for the driver in the folder the install
// gives it, relative to the program, and on Linux beside the program as well
// (the build folder); on Windows the GPIB-32.dll beside a program is never
// taken, as it may be the station's own driver.

#include "Simulation.h"

#include "FaceFiles.h"

#include <SimStationApi.h>

#include <common/DriverBinding.h>

#include <string>
#include <vector>

#ifndef TALVANE_SIM_STATION_FILE
#error TALVANE_SIM_STATION_FILE names the station driver file
#endif
#ifndef TALVANE_SIM_STATION_DIR
#define TALVANE_SIM_STATION_DIR "../lib"
#endif

namespace talvane_cli {
namespace {

struct Station {
    bool loaded = false;
    std::string error;
    std::string path;  // the driver file, as the system names the loaded library
    talvane_common::DriverBinding driver;
    TalvaneSimStart start = nullptr;
    TalvaneSimScenarios scenarios = nullptr;
    TalvaneSimTranscript transcript = nullptr;
    TalvaneSimTranscriptLength transcriptLength = nullptr;
    TalvaneSimHandsetLevel handsetLevel = nullptr;
    TalvaneSimNow now = nullptr;
    TalvaneSimPass pass = nullptr;
    TalvaneSimSleep sleep = nullptr;
    StationBus bus;
    bool started = false;
};

Station g_station;

template <typename Function>
bool Bind(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(talvane_common::FindDriverSymbol(library, name));
    return function != nullptr;
}

bool Load()
{
    if (g_station.loaded)
        return true;
    const std::vector<std::string> candidates = DriverCandidates(TALVANE_SIM_STATION_FILE, TALVANE_SIM_STATION_DIR);
    talvane_common::BindingResult bound{talvane_common::BindingFailure::NoLibrary};
    for (const std::string& candidate : candidates) {
        bound = g_station.driver.HoldWithEveryCall(candidate.c_str(), talvane_common::DependencySearch::BesideTheLibrary);
        if (bound.failure != talvane_common::BindingFailure::NoLibrary)
            break;
    }
    if (bound.failure == talvane_common::BindingFailure::NoLibrary) {
        g_station.error = std::string("cannot load the simulated station driver ") +
                          (candidates.empty() ? TALVANE_SIM_STATION_FILE : candidates.front());
        return false;
    }
    void* library = g_station.driver.Library();
    g_station.bus = StationBus(g_station.driver.Calls());
    if (!bound.Bound() || !Bind(library, TALVANE_SIM_START, g_station.start) ||
        !Bind(library, TALVANE_SIM_SCENARIOS, g_station.scenarios) ||
        !Bind(library, TALVANE_SIM_TRANSCRIPT, g_station.transcript) ||
        !Bind(library, TALVANE_SIM_TRANSCRIPT_LENGTH, g_station.transcriptLength) ||
        !Bind(library, TALVANE_SIM_HANDSET_LEVEL, g_station.handsetLevel) ||
        !Bind(library, TALVANE_SIM_NOW, g_station.now) || !Bind(library, TALVANE_SIM_PASS, g_station.pass) ||
        !Bind(library, TALVANE_SIM_SLEEP, g_station.sleep) ||
        !Bind(library, TALVANE_SIM_SERIAL_POLL, g_station.bus.serialPoll) ||
        !Bind(library, TALVANE_SIM_DEVICE_CLEAR, g_station.bus.deviceClear)) {
        g_station.error = "the simulated station driver lacks its entry points";
        return false;
    }
    if (!talvane_common::LoadedLibraryPath(library, TALVANE_SIM_START, g_station.path)) {
        g_station.error = "cannot name the simulated station driver for the driver binding";
        return false;
    }
    g_station.loaded = true;  // stays loaded to the end of the program
    return true;
}

void AppendLine(const char* text, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(text); }

void AppendScenario(const char* name, const char* description, void* context)
{
    static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(name, description);
}

// The scenario by the name the user gave it: the station itself would name
// the variable the program sets for it, which the user never saw.
bool KnownScenario(const std::string& name, std::string& error)
{
    std::vector<std::pair<std::string, std::string>> list;
    g_station.scenarios(&AppendScenario, &list);
    std::string names;
    for (const auto& entry : list) {
        if (entry.first == name)
            return true;
        names += (names.empty() ? "" : ", ") + entry.first;
    }
    error = "no scenario \"" + name + "\" in the simulated station; its scenarios: " + names +
            " (talvane scenarios says what each is)";
    return false;
}

}  // namespace

bool StartSimulation(const SimulationOptions& options, std::string& error)
{
    if (!Load()) {
        error = g_station.error;
        return false;
    }
    if (!KnownScenario(options.scenario, error))
        return false;
    if (!SetVariable("TALVANE_SIM_ADDRESS", std::to_string(options.address)) ||
        !SetVariable("TALVANE_SIM_SCENARIO", options.scenario) ||
        !SetVariable("TALVANE_SIM_SEED", std::to_string(options.seed)) ||
        !SetVariable("TALVANE_SIM_TIME", options.realTime ? "real" : "virtual") ||
        !SetVariable("TALVANE_SIM_HANDSET_SERIAL", options.handsetSerial) ||
        !SetVariable("TALVANE_GPIB_LIBRARY", g_station.path)) {
        error = "cannot set the environment for the simulated station";
        return false;
    }
    // The station itself has said on standard error what did not fit.
    if (!g_station.start()) {
        error = "the simulated station did not start";
        return false;
    }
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

unsigned long long SimulationTranscriptLength() { return g_station.started ? g_station.transcriptLength() : 0; }

void SimulationHandsetLevel(long powerControlLevel)
{
    if (g_station.started)
        g_station.handsetLevel(powerControlLevel);
}

bool SimulationBus(StationBus& bus)
{
    if (!g_station.started)
        return false;
    bus = g_station.bus;
    return true;
}

unsigned long long SimulationNow() { return g_station.started ? g_station.now() : 0; }

void SimulationPass(unsigned long milliseconds)
{
    if (g_station.started)
        g_station.pass(milliseconds);
}

void SimulationSleep(unsigned long milliseconds, bool alertable)
{
    if (g_station.started)
        g_station.sleep(milliseconds, alertable ? 1 : 0);
}

}  // namespace talvane_cli
