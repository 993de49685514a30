// Reading the simulated station's settings.

#include "Settings.h"

#include <common/FaceSettings.h>

#include <cstdint>

namespace simstation {
namespace {

using talvane_common::WholeNumber;
using talvane_common::QuotedSetting;

constexpr unsigned long long kMostAddress = 30;
// The largest value a std::uint32_t holds, so a seed that passes this bound is not cut short by
// the cast in ReadSettings.
constexpr unsigned long long kMostSeed = UINT32_MAX;

const char* const kAddress = "TALVANE_SIM_ADDRESS";
const char* const kScenario = "TALVANE_SIM_SCENARIO";
const char* const kSeed = "TALVANE_SIM_SEED";
const char* const kTime = "TALVANE_SIM_TIME";
const char* const kHandsetSerial = "TALVANE_SIM_HANDSET_SERIAL";
const char* const kPathLoss = "TALVANE_SIM_PATH_LOSS";

constexpr double kMostPathLoss = 60.0;
constexpr std::size_t kMostSerial = 64;

// A serial as a label prints it: printable ASCII, no blanks at its ends.
bool PrintableSerial(const std::string& text)
{
    // front() and back() need a non-empty string; ReadSettings calls this only after its own empty
    // check, and another caller must do the same.
    if (text.size() > kMostSerial || text.front() == ' ' || text.back() == ' ')
        return false;
    // Bytes above 0x7f are refused whether char is signed or not: 0xE9 is -23 as a signed char and
    // fails the lower bound, or 233 as an unsigned one and fails the upper.
    for (const char c : text)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

std::string ScenarioNames()
{
    std::string names;
    for (const auto& entry : sim::ScenarioList())
        names += (names.empty() ? "" : ", ") + entry.first;
    return names;
}

}  // namespace

// Values gather in a local Settings, and the first misfit returns at once, so on false the
// caller's settings are untouched and error speaks of one variable only.
bool ReadSettings(const Lookup& lookup, Settings& settings, std::string& error)
{
    const talvane_common::SettingsReader reader(lookup);
    const auto value = [&reader](const char* name) { return reader.Value(name); };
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
    // An unset name takes the same lookup as a given one, so the default scenario too is built by
    // ScenarioByName.
    if (!sim::ScenarioByName(scenario.empty() ? "normal" : scenario, read.scenario)) {
        error = QuotedSetting(kScenario, scenario) + " names no scenario; the scenarios are " + ScenarioNames();
        return false;
    }

    const std::string time = value(kTime);
    if (time == "virtual") {
        read.virtualTime = true;
    } else if (!time.empty() && time != "real") {
        // The comparison is exact: "Virtual" is refused, while an empty value or "real" leaves
        // virtualTime false.
        error = QuotedSetting(kTime, time) + " is neither real nor virtual";
        return false;
    }

    // After the scenario, which a name builds afresh.
    const std::string serial = value(kHandsetSerial);
    if (!serial.empty()) {
        if (!PrintableSerial(serial)) {
            error = QuotedSetting(kHandsetSerial, serial) +
                    " is no handset serial (printable ASCII without blanks at its ends, at most 64 characters)";
            return false;
        }
        read.scenario.handsetSerial = serial;
    }

    const std::string loss = value(kPathLoss);
    // The number is parsed straight into the scenario. An empty value skips the parse and keeps
    // the loss the scenario already has; after a failed parse, read is dropped whole.
    if (!loss.empty() && !talvane_common::DecimalNumber(loss, kMostPathLoss, read.scenario.unknownPathLoss)) {
        error = QuotedSetting(kPathLoss, loss) + " is no path loss (dB from 0 to 60, such as 0.8)";
        return false;
    }

    settings = read;
    return true;
}

}  // namespace simstation
