#pragma once
// The six NI-488.2 calls that the library makes, bound at run time to the
// station's driver library, and the process-wide copies of the driver's status
// words after the most recent call.
//
// The driver is the library named by TALVANE_GPIB_LIBRARY when that is set and
// not empty, else the platform's NI-488.2 library. It is loaded on the first
// call, never at load, and never unloaded; a call whose driver or symbol is
// missing does not reach the bus and leaves ERR with EDVR and the system's error
// code in the byte count; the next call tries again.

#include <common/Ni488Codes.h>

namespace talvane {
namespace ni {

// Status bits and error codes of NI-488.2 that the library and its tests name
// as ni::kErr, from the one vocabulary of common/.
using talvane_common::EDVR;
using talvane_common::ENOL;
using talvane_common::kErr;

// The driver's status word, error code and byte counts after the last call.
extern int ibsta;
extern int iberr;
extern int ibcnt;
extern long ibcntl;

// Board index, primary and secondary address, time-out code, EOI on the last
// byte of writes, end-of-string byte. Returns the descriptor, or -1.
int ibdev(int board, int pad, int sad, int tmo, int eot, int eos);
int ibonl(int ud, int value);
int ibwrt(int ud, const void* buffer, long count);
int ibrd(int ud, void* buffer, long count);
int ibtmo(int ud, int value);
int ibwait(int ud, int mask);

// True once a driver library is held.
bool DriverBound();
// At unload: a driver that was never bound is not loaded any more; calls then
// fail as with a missing driver. A bound driver keeps working.
void StopBindingForUnload();

}  // namespace ni
}  // namespace talvane
