#pragma once
// The demo's production-test plan of a handset, through the library's three
// surfaces: the flat functions connect and identify, CTalvaneTool calibrates
// in non-signalling mode, GSMWT4400 runs a GSM call and an EGPRS packet
// connection. Each step adds its checks and measurements, with their limits
// and verdicts, to the results.

#include "Limits.h"
#include "Progress.h"
#include "Results.h"

#include <functional>
#include <string>
#include <vector>

namespace talvane_cli {

struct PlanHooks {
    // Sets the handset's power control level through its own test interface.
    std::function<void(long)> handsetLevel;
    // Milliseconds of bus time so far.
    std::function<unsigned long long()> now;
    // Lets time pass with the call up.
    std::function<void(unsigned long)> pass;
    // Told the name of each step as it starts (a profile of the run); may be empty.
    std::function<void(const std::string&)> step = nullptr;
    // Told the tester's "*IDN?" reply once the plan has asked for it; may be empty.
    std::function<void(const std::string&)> identified = nullptr;
    // Whether the run was asked to stop (Ctrl-C); may be empty. Asked before
    // each step and each library call: the call in progress ends as it
    // would, its result is kept, and nothing of the plan follows it.
    std::function<bool()> stopAsked = nullptr;
};

struct PlanOutcome {
    bool done = false;      // false: the tester could not be reached
    bool stopped = false;   // asked to stop: the results after the first made ones are not run
    std::size_t made = 0;   // results made (before the stop, when stopped)
    std::string identity;   // the tester's "*IDN?" reply
    std::vector<Result> results;
};

// Each measurement judged by its limit in the set (the demo's limit file by default).
PlanOutcome RunPlan(const PlanHooks& hooks, Progress& progress,
                    const talvane_results::LimitSet& limits = BuiltInLimits());

// pass in slices of at most sliceMs (0: whole), stopAsked looked at before each, so that
// a hold of the call gives way to Ctrl-C or SIGTERM within a slice.
std::function<void(unsigned long)> GivingWayToStop(std::function<void(unsigned long)> pass,
                                                   std::function<bool()> stopAsked, unsigned long sliceMs = 100);

}  // namespace talvane_cli
