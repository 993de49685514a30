#pragma once
// The talvane program's simulated station: the simulated station driver, found
// beside the program (the build folder) or where the install puts it, selected
// for the library as any host selects it and loaded only when the program
// runs against it.

#include <cli/StationBus.h>

#include <string>
#include <utility>
#include <vector>

namespace talvane_cli {

struct SimulationOptions {
    std::string scenario = "normal";
    unsigned seed = 1;
    int address = 4;
    bool realTime = false;
    std::string handsetSerial;  // empty: the handset's offsets come from the seed
};

// Loads the driver, points the library at it and starts it with the options
// (the TALVANE_SIM_* variables): the tester plugged in at the address. False
// with the reason when it cannot.
bool StartSimulation(const SimulationOptions& options, std::string& error);
// The scenarios by name, each with what it is; false with the reason when the
// driver cannot be loaded.
bool SimulationScenarios(std::vector<std::pair<std::string, std::string>>& list, std::string& error);
// The bus transcript so far, one line each (empty before a start).
std::vector<std::string> SimulationTranscript();
// Its lines since the start, those the station no longer keeps counted (0
// before a start): the number of the next line, without a copy.
unsigned long long SimulationTranscriptLength();
// Through the simulated handset's own test interface: the power control level
// it transmits at in non-signalling test mode.
void SimulationHandsetLevel(long powerControlLevel);
// Milliseconds of bus time since the start (0 before it).
unsigned long long SimulationNow();
// Lets time pass on the station: the bus clock moves on, or real time goes by.
void SimulationPass(unsigned long milliseconds);
// A sleep of the library as the station takes it in virtual time: its line in
// the transcript, and the bus clock moves on.
void SimulationSleep(unsigned long milliseconds, bool alertable);

// The started station's own NI-488.2 calls, status words, serial poll and
// device clear, for a program that stands on the bus as its controller (talvane
// serve). False before a start.
bool SimulationBus(StationBus& bus);

}  // namespace talvane_cli
