// The simulated tester's status byte and standard event status register.

#include "StatusRegisters.h"

#include <sim/bus/SimBus.h>

namespace sim {

// Sorts error codes into event bits and folds enabled events and queue states into a status byte
// computed afresh on each call.
int EventOfError(int code)
{
    if (code == 0)
        return 0;
    if (code > 0 || (code <= -300 && code > -400))
        return kDeviceErrorEvent;
    if (code <= -100 && code > -200)
        return kCommandErrorEvent;
    if (code <= -200 && code > -300)
        return kExecutionErrorEvent;
    if (code <= -400 && code > -500)
        return kQueryErrorEvent;
    return kDeviceErrorEvent;
}

int StatusRegisters::StatusByte(bool errorAvailable, bool messageAvailable) const
{
    int status = (errorAvailable ? sim::bus::kErrorAvailable : 0) | (messageAvailable ? sim::bus::kMessageAvailable : 0);
    if (events & eventEnable)
        status |= kEventSummary;
    // Comes last so the event summary counts too: with serviceEnable 0x20, a status of 0x20
    // becomes 0x60. Bit 6 is masked out so it cannot summarise itself.
    if (status & serviceEnable & ~kMasterSummary)
        status |= kMasterSummary;
    return status;
}

}  // namespace sim
