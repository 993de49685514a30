#pragma once
// A plan of the signalling driver's members for tests on the simulated
// tester: a GSM call and its bit error ratio, an EGPRS attach, transfer,
// measurement, condition check, handover to PCS 1900, transfer checks, stop
// and detach, each step a member called
// on one GSMWT4400 and its result and values as text.

#include <talvane/TalvaneDLL.h>

#include <sim/tester/Scenario.h>

#include <functional>
#include <string>
#include <vector>

namespace talvane_test {

struct MemberStep {
    const char* name;
    std::function<std::string(GSMWT4400&)> run;  // the result and values, as text
};

const std::vector<MemberStep>& MemberPlan();

struct MemberRun {
    std::string outcome;
    unsigned long long busMs;        // the member's time on the bus clock
    std::vector<std::string> lines;  // the member's transcript
};

// The plan on a fresh simulated bus with the tester of the scenario at
// address 4, under status pacing at pacing ms (0: off), in virtual time on the
// library's clock hook, with no query's turnaround known yet as in a new
// process: each step's run. The bus test's own tester must be gone.
std::vector<MemberRun> RunMemberPlan(const sim::Scenario& scenario, unsigned long pacing);

}  // namespace talvane_test
