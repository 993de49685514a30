#pragma once
// `talvane demo`: the production-test plan on the simulated station, its
// results table and summary, the JSON results and the bus transcript.

#include <string>

namespace talvane_cli {

struct DemoOptions {
    std::string scenario = "normal";
    unsigned seed = 1;
    bool fast = false;       // virtual time: the run takes no real time
    std::string jsonFile;    // results for a station's database
    std::string traceFile;   // the bus transcript
};

// Exit status: 0 every check and measurement passed, 1 one failed, 2 the run
// could not be done (no simulated station, the tester did not answer the
// connection, a file could not be written).
enum DemoExit { kDemoPassed = 0, kDemoFailed = 1, kDemoNotDone = 2 };

int RunDemo(const DemoOptions& options);

}  // namespace talvane_cli
