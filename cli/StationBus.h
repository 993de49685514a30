#pragma once
// A station's bus as its controller sees it: the NI-488.2 calls and status
// words of a driver library, and the serial poll and device clear that the
// simulated station driver adds to them. talvane serve stands on the bus
// through this; its tests point it at the simulated bus they link.

#include <common/DriverBinding.h>

namespace talvane_cli {

// The driver's calls and status words are those of the driver binding.
struct StationBus : talvane_common::DriverCalls {
    StationBus() = default;
    explicit StationBus(const talvane_common::DriverCalls& calls) : DriverCalls(calls) {}

    // The status byte of the device at the address, -1 when none is there.
    int (*serialPoll)(int address) = nullptr;
    // 1 when a device at the address was cleared, 0 when none is there.
    int (*deviceClear)(int address) = nullptr;
};

}  // namespace talvane_cli
