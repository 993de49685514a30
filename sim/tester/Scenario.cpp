// The named scenarios: the faults a production station meets.

#include "Scenario.h"

#include <sim/bus/SimBus.h>

namespace sim {
namespace {

// The action is a plain function pointer, so the table's lambdas capture nothing; each edits a
// default Scenario handed in by ScenarioByName and states only what differs from normal.
struct NamedScenario {
    const char* name;
    const char* description;
    void (*apply)(Scenario&);
};

const NamedScenario kScenarios[] = {
    {"normal", "the handset answers, attaches and transfers; the tester has every option",
     [](Scenario&) {}},
    {"no-call", "the handset camps but never sets up the GSM call",
     [](Scenario& s) { s.answersCall = false; }},
    {"no-attach", "the handset camps on the EGPRS cell but never attaches",
     [](Scenario& s) { s.attaches = false; }},
    {"call-drop", "the GSM call falls back to IDLE mode 2 s after it connects",
     [](Scenario& s) { s.dropCallAfter = 2000; }},
    {"stuck-error-queue", "the error queue never empties",
     [](Scenario& s) { s.errorQueueStuck = true; }},
    {"fetch-timeout", "every transmitter measurement ends in FETCH Timeout",
     [](Scenario& s) { s.fetchTimeout = true; }},
    {"no-edge", "the tester has no EDGE option",
     [](Scenario& s) { s.edgeOption = false; }},
    {"slow", "the tester takes 250 ms over each message and the handset twice its time over each step",
     [](Scenario& s) {
         s.latency = 250;
         // Doubles the drawn times: a call set-up of 1600 to 2050 ms becomes 3200 to 4100.
         s.handsetStretch = 2;
     }},
    {"read-timeout", "the first read on the bus times out",
     [](Scenario& s) { s.busFaults.push_back(BusFault{"ibrd", 0, sim::bus::EABO, true}); }},
    {"write-fails", "the first write on the bus finds no listener",
     [](Scenario& s) { s.busFaults.push_back(BusFault{"ibwrt", 0, sim::bus::ENOL}); }},
    {"no-board", "opening the device fails: no GPIB board",
     [](Scenario& s) { s.busFaults.push_back(BusFault{"ibdev", 0, sim::bus::ENEB}); }},
};

}  // namespace

std::uint32_t UnitSeed(const Scenario& scenario)
{
    // Without a serial, runs with different seeds stand for different handsets.
    if (scenario.handsetSerial.empty())
        return scenario.seed;
    std::uint32_t hash = 2166136261u;
    for (const char c : scenario.handsetSerial) {
        // The cast makes a byte above 127 hash alike where char is signed and where it is not; a
        // sign-extended value would give the same serial other offsets.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

bool ScenarioByName(const std::string& name, Scenario& scenario)
{
    for (const NamedScenario& named : kScenarios) {
        if (name == named.name) {
            // Starts from the defaults and keeps only the caller's seed, so a serial, path loss or
            // bus fault set beforehand is lost: choose the scenario first, then adjust it. An
            // unknown name leaves the caller's scenario untouched.
            Scenario built;
            built.name = named.name;
            built.seed = scenario.seed;
            named.apply(built);
            scenario = built;
            return true;
        }
    }
    return false;
}

std::vector<std::pair<std::string, std::string>> ScenarioList()
{
    std::vector<std::pair<std::string, std::string>> list;
    for (const NamedScenario& named : kScenarios)
        list.emplace_back(named.name, named.description);
    return list;
}

}  // namespace sim
