#pragma once
// `talvane demo`: the production-test plan on the simulated station, or on a
// station on the network, its results table and summary, the JSON results and
// the bus transcript.

#include "ExitCodes.h"

#include <string>

namespace talvane_cli {

// The scenario and the seed are the program's own options.
struct DemoOptions {
    std::string scenario = "normal";
    unsigned seed = 1;
    bool fast = false;       // virtual time: the run takes no real time
    std::string jsonFile;    // results for a station's database
    std::string traceFile;   // the bus transcript
    std::string recordFile;  // a bus trace of the run, for a replay
    std::string replayFile;  // a recording played back in place of the station
    std::string station;     // HOST:PORT of a station on the network (a GPIB-Ethernet adapter)
    std::string stationProtocol = "prologix";  // or vxi11: a VXI-11 gateway
    std::string handset;     // HOST:PORT of its handset's test interface
    std::string profileFile; // where the plan's time went, as a page
    std::string pace;         // --pace as given
    unsigned long paceMs = 0; // status pacing of the library: 0 off, else the poll interval
    // The results record's and the store's.
    std::string stationName;   // which bench runs it; empty: the host's name
    std::string product;       // the handset model; empty: null
    std::string handsetSerial; // on the simulated station it chooses the handset too
    std::string limitsFile;    // empty: the demo's limit file compiled in
    std::string store;         // where the record is stored; empty: TALVANE_RESULTS, else nowhere
    std::string queueFile;     // the queue in front of a server store; empty: talvane-queue.db
    std::string startedAt;     // when the record says the run began (a simulated line's shift clock); empty: now
};

// One of the DemoExit statuses.
int RunDemo(const DemoOptions& options);

}  // namespace talvane_cli
