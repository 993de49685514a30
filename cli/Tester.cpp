// Opening the tester the program's options name: through the station's GPIB
// driver, or on the simulated station; and the options a subcommand refuses.

#include "Program.h"
#include "Session.h"
#include "Simulation.h"

#include <iostream>
#include <string>
#include <vector>

namespace talvane_cli {

void RefuseProgramOptions(const CLI::App& app, std::initializer_list<const char*> names)
{
    std::vector<std::string> given;
    for (const char* name : names)
        if (app.get_option(name)->count() > 0)
            given.push_back(name);
    if (!given.empty())
        throw CLI::ExtrasError(given);
}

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
