// Reading the simulated station's settings.

#include "Settings.h"

#include <SimBus.h>

#include <cstdint>

namespace simstation {
namespace {

constexpr unsigned long long kMostAddress = 30;
constexpr unsigned long long kMostSeed = UINT32_MAX;

const char* const kAddress = "TALVANE_SIM_ADDRESS";
const char* const kScenario = "TALVANE_SIM_SCENARIO";
const char* const kSeed = "TALVANE_SIM_SEED";
const char* const kTime = "TALVANE_SIM_TIME";

// Decimal digits only, no sign, no blanks, at most most.
bool WholeNumber(const std::string& text, unsigned long long most, unsigned long long& value)
{
    if (text.empty())
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (value > (most - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

std::string Quoted(const char* name, const std::string& value) { return std::string(name) + "=" + simbus::Quote(value); }

std::string ScenarioNames()
{
    std::string names;
    for (const auto& entry : sim::ScenarioList())
        names += (names.empty() ? "" : ", ") + entry.first;
    return names;
}

}  // namespace

bool ReadSettings(const Lookup& lookup, Settings& settings, std::string& error)
{
    const auto value = [&lookup](const char* name) {
        const char* text = lookup(name);
        return std::string(text ? text : "");
    };
    Settings read;

    const std::string address = value(kAddress);
    unsigned long long number = 0;
    if (!address.empty()) {
        if (!WholeNumber(address, kMostAddress, number)) {
            error = Quoted(kAddress, address) + " is no GPIB primary address (0 to 30)";
            return false;
        }
        read.address = static_cast<int>(number);
    }

    const std::string seed = value(kSeed);
    if (!seed.empty()) {
        if (!WholeNumber(seed, kMostSeed, number)) {
            error = Quoted(kSeed, seed) + " is no seed (a whole number from 0 to 4294967295)";
            return false;
        }
        read.scenario.seed = static_cast<std::uint32_t>(number);
    }

    const std::string scenario = value(kScenario);
    if (!sim::ScenarioByName(scenario.empty() ? "normal" : scenario, read.scenario)) {
        error = Quoted(kScenario, scenario) + " names no scenario; the scenarios are " + ScenarioNames();
        return false;
    }

    const std::string time = value(kTime);
    if (time == "virtual") {
        read.virtualTime = true;
    } else if (!time.empty() && time != "real") {
        error = Quoted(kTime, time) + " is neither real nor virtual";
        return false;
    }

    settings = read;
    return true;
}

}  // namespace simstation
