#pragma once
// What the simulated station is like for one run: the seed of its noise, the
// handset's delays and faults, the tester's faults and options, the real path
// loss of the RF cable, and bus faults to inject. A scenario is chosen by
// name ("normal", "no-call", ...) or built field by field in a test; every
// delay is in milliseconds of the bus clock (simbus::Now()).

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// A fault of the simulated bus, injected when the tester is attached: the
// next call of the function fails with the NI-488.2 error, or, when
// callNumber is above 0, the callNumber-th call from then on. A time-out
// (the next call of the function) takes the descriptor's time-out as well.
struct BusFault {
    std::string function;
    int callNumber = 0;
    int error = 0;
    bool timesOut = false;
};

struct Scenario {
    std::string name = "normal";
    std::uint32_t seed = 1;

    // The handset.
    bool answersCall = true;          // sets up a GSM call once camped
    bool attaches = true;             // attaches to an EGPRS cell on request
    unsigned long campDelay = 1500;   // from the cell coming up to camping
    unsigned long callDelay = 2000;   // from camping (or a release) to the call connected
    unsigned long loopDelay = 20;     // ":CALL:LOOP ON" to the loop closed
    unsigned long attachDelay = 3000; // attach request (once camped) to attached
    unsigned long transferDelay = 1500;
    unsigned long stopDelay = 500;
    unsigned long detachDelay = 1000;
    long dropCallAfter = -1;          // the call falls back to IDLE mode this long after connecting; -1 never
    double sensitivityDbm = -108.0;   // class II bit error ratio 2.4 % at this level

    // The tester.
    bool edgeOption = true;           // "*OPT?" lists EDGE and EGPRS cells are allowed
    bool errorQueueStuck = false;     // ":SYST:ERR?" never answers "No error"
    bool fetchTimeout = false;        // every transmitter measurement ends in "FETCH Timeout"
    unsigned long latency = 5;        // time each message takes the tester (a GPIB turnaround)
    unsigned long fetchWait = 1000;   // how long a measurement waits for bursts before it gives up

    // The station: real cable loss in dB is pathLossBase + pathLossPerGHz x f.
    double pathLossBase = 0.5;
    double pathLossPerGHz = 1.0;

    std::vector<BusFault> busFaults;
};

// The scenario of that name; false for an unknown name.
bool ScenarioByName(const std::string& name, Scenario& scenario);
// Every name, each with a line that says what it is.
std::vector<std::pair<std::string, std::string>> ScenarioList();

}  // namespace sim
