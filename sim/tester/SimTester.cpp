// The simulated tester's bus face.

#include "SimTester.h"

namespace sim {

// Puts the tester model on the simulated bus: an arriving message discards unread output, costs
// the scenario's latency, runs in the model and leaves any reply, newline-terminated, for the next
// read.
SimTester::SimTester(const Scenario& scenario) : m_model(scenario) {}

int SimTester::StatusByte() const
{
    return m_model.StatusByte(QueuedDevice::StatusByte() != 0);
}

void SimTester::Handle(const std::string& message)
{
    DropOutput();
    if (m_model.scenario.latency)
        sim::bus::Advance(m_model.scenario.latency);
    std::string reply;
    if (m_model.Execute(message, reply))
        Reply(reply + "\n");
}

std::shared_ptr<SimTester> AttachTester(const Scenario& scenario, int address)
{
    auto tester = std::make_shared<SimTester>(scenario);
    sim::bus::Attach(address, tester);
    for (const BusFault& fault : scenario.busFaults) {
        // A timeout wins over a numbered fault; a callNumber of 0 or less falls through to failing
        // the function's next call.
        if (fault.timesOut)
            sim::bus::TimeOutNext(fault.function);
        else if (fault.callNumber > 0)
            sim::bus::FailCall(fault.callNumber, fault.error);
        else
            sim::bus::FailNext(fault.function, fault.error);
    }
    return tester;
}

}  // namespace sim
