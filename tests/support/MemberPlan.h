#pragma once
// A plan of the signalling driver's members for tests on the simulated
// tester: a GSM call and its bit error ratio, an EGPRS attach, transfer,
// measurement, condition check, handover to PCS 1900, transfer checks, stop
// and detach, each step a member called
// on one GSMWT4400 and its result and values as text.

#include <talvane/TalvaneDLL.h>

#include <functional>
#include <string>
#include <vector>

namespace talvane_test {

struct MemberStep {
    const char* name;
    std::function<std::string(GSMWT4400&)> run;  // the result and values, as text
};

const std::vector<MemberStep>& MemberPlan();

}  // namespace talvane_test
