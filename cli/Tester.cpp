// Opening the tester the program's options name: through the station's GPIB
// driver, or on the simulated station.

#include "Program.h"
#include "Session.h"
#include "Simulation.h"

#include <iostream>

namespace talvane_cli {

int OpenTester(const ProgramOptions& options, Session& session)
{
    if (options.sim) {
        SimulationOptions simulation;
        simulation.scenario = options.scenario;
        simulation.seed = options.seed;
        simulation.address = options.address;
        simulation.realTime = options.realTime;
        std::string error;
        if (!StartSimulation(simulation, error)) {
            std::cerr << "talvane: " << error << "\n";
            return kNoSimulation;
        }
    }
    if (!session.Open(options.address)) {
        std::cerr << "talvane: cannot open the tester at GPIB address " << options.address
                  << " (no GPIB driver or board? TALVANE_GPIB_LIBRARY names the driver library; --sim uses the simulated one)\n";
        return kCannotOpen;
    }
    return kDone;
}

}  // namespace talvane_cli
