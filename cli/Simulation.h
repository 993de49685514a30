#pragma once
// The talvane program's simulated station: the simulated tester plugged into
// the simulated bus at an address, the library pointed at that same bus, and
// its waits run in the bus's virtual time (or in real time when asked).

#include <Scenario.h>

#include <string>
#include <vector>

namespace talvane_cli {

struct SimulationOptions {
    sim::Scenario scenario;
    int address = 4;
    bool realTime = false;
};

// Plugs the tester in and points the library at the simulated bus. False with
// the reason when the bus library cannot be named.
bool StartSimulation(const SimulationOptions& options, std::string& error);
// The bus transcript so far, one line each.
std::vector<std::string> SimulationTranscript();

}  // namespace talvane_cli
