// The simulated bus's driver library: the six NI-488.2 calls a host's driver
// binding resolves, exported undecorated (stdcall on Windows, as GPIB-32.dll's),
// over the bus of sim/bus. The status words come from the face skeleton
// (talvane_face_words), the work from the bus.

#include <common/CallingConvention.h>
#include <sim/bus/Calls.h>

extern "C" {

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    return sim::bus::Ibdev(board, pad, sad, tmo, eot, eos);
}

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibonl(int ud, int value) { return sim::bus::Ibonl(ud, value); }

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibtmo(int ud, int value) { return sim::bus::Ibtmo(ud, value); }

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibwait(int ud, int mask) { return sim::bus::Ibwait(ud, mask); }

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibwrt(int ud, const void* buffer, long count)
{
    return sim::bus::Ibwrt(ud, buffer, count);
}

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibrd(int ud, void* buffer, long count)
{
    return sim::bus::Ibrd(ud, buffer, count);
}

}  // extern "C"
