// Opening the tester the program's options name: through the station's GPIB
// driver, or on the simulated station; and the options a subcommand refuses.

#include "Program.h"
#include "Session.h"
#include <cli/station/Simulation.h>

#include <common/DynamicLibrary.h>

#include <cstdlib>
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

namespace {

// Why the open failed, as far as the program can tell after the library's
// call: the library binds the driver out of sight and keeps only the system's
// code, so the program loads the same driver once more to have the loader's
// own words.
std::string WhyNotOpen(const ProgramOptions& options)
{
    if (options.sim)
        return "the simulated station did not open it";
    const char* named = std::getenv("TALVANE_GPIB_LIBRARY");
    const std::string driver = named && *named ? named : talvane_common::DefaultDriverName();
    talvane_common::LibraryHandle library = talvane_common::LoadDriverLibrary(driver.c_str());
    if (!library)
        return "the GPIB driver " + driver + " cannot be loaded: " + talvane_common::LastLoadErrorText() +
               " (TALVANE_GPIB_LIBRARY names the driver library; --sim uses the simulated one)";
    const bool bus = talvane_common::FindDriverSymbol(library, "ibdev") != nullptr;
    const std::string missing = bus ? std::string() : talvane_common::LastLoadErrorText();
    talvane_common::FreeDriverLibrary(library);
    if (!bus)
        return "the library " + driver + " is no GPIB driver: " + missing;
    return "the GPIB driver " + driver + " was loaded, but gave no descriptor (no board, or none configured?)";
}

}  // namespace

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
        std::cerr << "talvane: cannot open the tester at GPIB address " << options.address << ": "
                  << WhyNotOpen(options) << "\n";
        return kCannotOpen;
    }
    return kDone;
}

}  // namespace talvane_cli
