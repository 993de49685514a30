// scenarios: the simulated station's scenarios, as a list or as one JSON object.

#include "JsonText.h"
#include "Program.h"
#include <cli/station/Simulation.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <utility>
#include <vector>

namespace talvane_cli {
namespace {

// Fetches the simulated station's scenarios as pairs of name and description and prints them in
// the form --json selects, or reports why they could not be had.
int ListScenarios(const ProgramOptions& options)
{
    std::vector<std::pair<std::string, std::string>> list;
    std::string error;
    if (!SimulationScenarios(list, error)) {
        std::cerr << "talvane: " << error << "\n";
        return kNoSimulation;
    }
    if (options.json) {
        // Made an object at once, so that an empty list prints {} and not null. Its keys come out
        // sorted, whereas the text form keeps the list's own order.
        nlohmann::json names = nlohmann::json::object();
        for (const auto& entry : list)
            names[entry.first] = entry.second;
        std::cout << JsonText(names) << "\n";
    } else {
        for (const auto& entry : list)
            std::printf("%-18s %s\n", entry.first.c_str(), entry.second.c_str());
    }
    return kDone;
}

}  // namespace

void AddScenariosCommand(CLI::App& app, Program& program)
{
    app.add_subcommand("scenarios", "list the scenarios of the simulated station")
        ->callback([&program] { program.status = ListScenarios(program.options); });
}

}  // namespace talvane_cli
