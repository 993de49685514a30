#pragma once
// A direct line to a simulated tester, past the driver calls: write a message,
// read its reply, let bus time pass. For tests of the tester itself and for
// dry runs; the library always goes through the bus.

#include "SimTester.h"

#include <memory>
#include <string>
#include <vector>

namespace sim {

class TesterProbe {
public:
    // Resets the simulated bus and attaches a tester with the scenario at address 4.
    explicit TesterProbe(const Scenario& scenario = Scenario());

    void Write(const std::string& message);
    // The whole reply without its terminator; false when the tester has
    // nothing to send (a read on the bus would time out).
    bool Read(std::string& reply);
    // Write, then Read; "<no reply>" when nothing came.
    std::string Query(const std::string& message);
    // The next ":SYST:ERR?" entry.
    std::string NextError() { return Query(":SYST:ERR?"); }
    void Pass(unsigned long milliseconds);

    SimTester& Tester() { return *m_tester; }
    TesterModel& Model() { return m_tester->Model(); }

private:
    std::shared_ptr<SimTester> m_tester;
};

extern const char* const kNoReply;

// The fields of a reply, split at every comma, empty fields kept.
std::vector<std::string> SplitFields(const std::string& reply);

}  // namespace sim
