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
};

// One of the DemoExit statuses.
int RunDemo(const DemoOptions& options);

}  // namespace talvane_cli
