#pragma once
// A station's bus as its controller sees it: the NI-488.2 calls and status
// words of a driver library, and the serial poll and device clear that the
// simulated station driver adds to them. talvane serve stands on the bus
// through this; its tests point it at the simulated bus they link.

#include <common/CallingConvention.h>

namespace talvane_cli {

struct StationBus {
    int(TALVANE_DRIVER_CALL* ibdev)(int board, int pad, int sad, int tmo, int eot, int eos) = nullptr;
    int(TALVANE_DRIVER_CALL* ibonl)(int ud, int value) = nullptr;
    int(TALVANE_DRIVER_CALL* ibwrt)(int ud, const void* buffer, long count) = nullptr;
    int(TALVANE_DRIVER_CALL* ibrd)(int ud, void* buffer, long count) = nullptr;
    volatile int* ibsta = nullptr;
    volatile int* iberr = nullptr;
    volatile long* ibcntl = nullptr;
    // The status byte of the device at the address, -1 when none is there.
    int (*serialPoll)(int address) = nullptr;
    // 1 when a device at the address was cleared, 0 when none is there.
    int (*deviceClear)(int address) = nullptr;
};

}  // namespace talvane_cli
