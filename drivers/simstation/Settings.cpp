// Reading the simulated station's settings.

#include "Settings.h"

#include <FaceSettings.h>

#include <cstdint>

namespace simstation {
namespace {

using talvane_driver::WholeNumber;
using talvane_driver::QuotedSetting;

// Upper bounds handed to WholeNumber; the error texts below spell the same limits out as 30 and
// 4294967295, so change both together.
constexpr unsigned long long kMostAddress = 30;
constexpr unsigned long long kMostSeed = UINT32_MAX;

const char* const kAddress = "TALVANE_SIM_ADDRESS";
const char* const kScenario = "TALVANE_SIM_SCENARIO";
const char* const kSeed = "TALVANE_SIM_SEED";
const char* const kTime = "TALVANE_SIM_TIME";

std::string ScenarioNames()
{
    // The separator goes in front of a name and is left out while the list is still empty, so
    // entries a and b give "a, b".
    std::string names;
    for (const auto& entry : sim::ScenarioList())
        names += (names.empty() ? "" : ", ") + entry.first;
    return names;
}

}  // namespace

// Checks address, seed, scenario and time in that order and returns at the first that does not
// fit, so error names one variable even when several are wrong.
bool ReadSettings(const Lookup& lookup, Settings& settings, std::string& error)
{
    const talvane_driver::SettingsReader reader(lookup);
    const auto value = [&reader](const char* name) { return reader.Value(name); };
    // Starts from the defaults in Settings, which an empty variable leaves standing; the caller's
    // settings stay untouched until every check has passed.
    Settings read;

    const std::string address = value(kAddress);
    unsigned long long number = 0;
    if (!address.empty()) {
        if (!WholeNumber(address, kMostAddress, number)) {
            error = QuotedSetting(kAddress, address) + " is no GPIB primary address (0 to 30)";
            return false;
        }
        read.address = static_cast<int>(number);
    }

    const std::string seed = value(kSeed);
    if (!seed.empty()) {
        if (!WholeNumber(seed, kMostSeed, number)) {
            error = QuotedSetting(kSeed, seed) + " is no seed (a whole number from 0 to 4294967295)";
            return false;
        }
        read.scenario.seed = static_cast<std::uint32_t>(number);
    }

    const std::string scenario = value(kScenario);
    if (!sim::ScenarioByName(scenario.empty() ? "normal" : scenario, read.scenario)) {
        error = QuotedSetting(kScenario, scenario) + " names no scenario; the scenarios are " + ScenarioNames();
        return false;
    }

    const std::string time = value(kTime);
    // The match is exact, so "Virtual" is an error; empty and "real" both leave virtualTime false.
    if (time == "virtual") {
        read.virtualTime = true;
    } else if (!time.empty() && time != "real") {
        error = QuotedSetting(kTime, time) + " is neither real nor virtual";
        return false;
    }

    settings = read;
    return true;
}

}  // namespace simstation
