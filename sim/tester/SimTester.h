#pragma once
// The simulated tester: a device on the simulated GPIB bus that answers the
// tester command set the library sends, with a simulated handset on its cell.
// Attach one at address 4 and the library (or the talvane program) talks to it
// as to the instrument; the scenario decides how the station behaves.
//
//   auto tester = sim::AttachTester(scenario);     // address 4
//   ... library calls ...
//   tester->Model().state.gsmLevel                 // what the commands set

#include "Scenario.h"
#include "TesterModel.h"

#include <sim/bus/SimBus.h>

#include <memory>
#include <string>

namespace sim {

class SimTester : public sim::bus::QueuedDevice {
public:
    explicit SimTester(const Scenario& scenario = Scenario());

    TesterModel& Model() { return m_model; }
    const TesterModel& Model() const { return m_model; }
    // MAV while a reply waits, EAV while the error queue holds an entry, and
    // the summaries of the tester's status registers: what "*STB?" answers.
    int StatusByte() const override;

protected:
    // A reply not read when the next message arrives is dropped; each message
    // takes the scenario's latency on the bus clock.
    void Handle(const std::string& message) override;

private:
    TesterModel m_model;
};

// Plugs a tester with the scenario in at the address and injects the
// scenario's bus faults.
std::shared_ptr<SimTester> AttachTester(const Scenario& scenario = Scenario(), int address = 4);

}  // namespace sim
