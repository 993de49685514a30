#pragma once
// What the fuzz targets that drive the library over the simulated bus share:
// the library bound to the simulated bus, its sleeps passing on the bus clock
// (nothing waits for real) and its message boxes answered at once, and a
// tester at address 4 that answers the identity query, so that the bus opens,
// and every other query with the input's reply.

#include <talvane/Hooks.h>

#include <sim/bus/SimBus.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace talvane_fuzz {

// What the tester answers every query but the identity query with.
inline std::string& Reply()
{
    static std::string reply;
    return reply;
}

inline void RecordSleep(unsigned long milliseconds, int alertable, void* /*context*/)
{
    sim::bus::RecordSleep(milliseconds, alertable != 0);
}

inline int QuietMessageBox(const char* /*text*/, void* /*context*/) { return 1; }

inline bool Answer(const std::string& message, std::string& reply)
{
    if (message.find('?') == std::string::npos)
        return false;
    reply = message == "*IDN?" ? std::string("SIM,4400,0,1.0\n") : Reply();
    return true;
}

// From LLVMFuzzerInitialize, before the library's first call.
inline void UseSimulatedBus(const char* simulatedBusPath)
{
    setenv("TALVANE_GPIB_LIBRARY", simulatedBusPath, 0);
    TalvaneSetSleepHook(&RecordSleep, nullptr);
    TalvaneSetMessageBoxHook(&QuietMessageBox, nullptr);
}

inline void AttachTester() { sim::bus::Attach(4, std::make_shared<sim::bus::ResponderDevice>(&Answer)); }

}  // namespace talvane_fuzz
