#pragma once
// What the simulated station is like for one run: the seed of its noise, the
// handset's delays and faults, the tester's faults and options, the real path
// loss of the RF cable, and bus faults to inject. A scenario is chosen by
// name ("normal", "no-call", ...) or built field by field in a test; every
// delay is in milliseconds of the bus clock (sim::bus::Now()).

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

// A time the handset takes over a step, drawn with the seed from least to
// most, in milliseconds of the bus clock.
struct Span {
    unsigned long least;
    unsigned long most;
};

struct Scenario {
    std::string name = "normal";
    std::uint32_t seed = 1;

    // The handset. Its state changes take what they take at a station, each
    // drawn from its span with the seed; the spans of the normal scenario lie
    // where the library's status waits find the state at the same poll
    // whatever the seed, so that a run's bytes stay those of every seed.
    bool answersCall = true;          // sets up a GSM call once camped
    bool attaches = true;             // attaches to an EGPRS cell on request
    unsigned long campDelay = 1500;   // from the cell coming up to camping: cell selection on the BCCH
    // From camping (or a released call) to the call connected: RACH and
    // immediate assignment, SDCCH signalling (authentication, ciphering, set-up),
    // TCH assignment and connect, as a call on a test set takes 1.5 to 3 s.
    Span callSetUp = {1600, 2050};
    unsigned long loopDelay = 20;     // ":CALL:LOOP ON" to the loop closed: one FACCH message
    // Attach request (once camped) to attached as the tester reports it: the
    // GPRS attach (request, authentication, accept, complete; 0.5 to 2 s) and
    // the PDP context the tester's data connection needs (1 to 2 s more).
    Span attachTime = {2900, 3350};
    // ":CALL:EGPR:MODE TX" to the transfer running: the TBF set-up on the
    // PACCH (assignment, the first blocks acknowledged), 0.2 to 1 s.
    Span transferStart = {200, 1000};
    unsigned long stopDelay = 500;    // the transfer stopped: the TBF released
    unsigned long detachDelay = 1000; // the detach request answered
    // A new traffic channel or band during a call or an attachment: the
    // handset leaves the old channel and is heard on the new one after the
    // handover command, synchronisation and the handover complete, 0.1 to 0.5 s.
    Span handoverTime = {100, 500};
    // ":CALL:BSR" to the call released: DISCONNECT, RELEASE, RELEASE COMPLETE
    // and the channel release on the FACCH, 0.25 to 0.5 s.
    Span releaseTime = {250, 500};
    unsigned long handsetStretch = 1; // each drawn time taken this many times over
    long dropCallAfter = -1;          // the call falls back to IDLE mode this long after connecting; -1 never
    double sensitivityDbm = -108.0;   // class II bit error ratio 2.4 % at this level

    // The tester.
    bool edgeOption = true;           // "*OPT?" lists EDGE and EGPRS cells are allowed
    bool errorQueueStuck = false;     // ":SYST:ERR?" never answers "No error"
    bool fetchTimeout = false;        // every transmitter measurement ends in "FETCH Timeout"
    unsigned long latency = 5;        // time each message takes the tester (a GPIB turnaround)
    unsigned long fetchWait = 1000;   // how long a measurement waits for bursts before it gives up

    // The station: real cable loss in dB is pathLossBase + pathLossPerGHz x f,
    // and unknownPathLoss more that the station's coupling table does not
    // know of (a worn cable or adapter), on the uplink and the downlink.
    double pathLossBase = 0.5;
    double pathLossPerGHz = 1.0;
    double unknownPathLoss = 0.0;

    // The handset under test: its serial fixes its own offsets (calibration
    // error by level, frequency, phase and EVM, receiver), so that the same
    // handset reads alike on every station while the run's noise still
    // comes from the seed. Empty: the unit's offsets come from the seed, as
    // every run's did before serials were given.
    std::string handsetSerial;

    std::vector<BusFault> busFaults;
};

// The seed of the handset's own offsets: a hash of its serial (FNV-1a), or
// the run's seed where the scenario names no serial.
std::uint32_t UnitSeed(const Scenario& scenario);

// The scenario of that name; false for an unknown name.
bool ScenarioByName(const std::string& name, Scenario& scenario);
// Every name, each with a line that says what it is.
std::vector<std::pair<std::string, std::string>> ScenarioList();

}  // namespace sim
