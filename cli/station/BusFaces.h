#pragma once
// Recording and replaying the talvane program's own bus: the trace driver put
// in front of the driver the library is pointed at, so that a run leaves its
// bus trace, or the replay driver in its place, so that a run plays a
// recording back; or the LAN driver, so that a run reaches a station on the
// network. Each face is found as the simulated station driver is:
// where the install puts it relative to the program, or beside the program in
// the build folder.

#include <string>

namespace talvane_cli {

// The library's calls go through the trace driver to the driver it was
// pointed at, one line each appended to file (the caller has made it, empty:
// OutputFile's file beside the recording's name). False with the reason when
// the trace driver cannot be found.
bool RecordBusTo(const std::string& file, std::string& error);
// The library's calls are played back from the recording in file, which must
// be a regular file that can be read: anything else is refused at once.
bool ReplayBusFrom(const std::string& file, std::string& error);
// True for a station reached through a USB-serial GPIB controller: a
// device's path (/dev/ttyUSB0) or a COM port (COM5), not HOST:PORT.
bool IsSerialDevice(const std::string& station);
// The library's calls go through the LAN driver to the station at HOST:PORT,
// a GPIB-Ethernet adapter of the Prologix kind (such as talvane serve
// --protocol prologix), or with protocol vxi11 a VXI-11 gateway's core port;
// or to a USB-serial controller at a device's path or COM port (such as
// talvane serve --protocol prologix --pty).
bool StationOverLan(const std::string& hostPort, const std::string& protocol, std::string& error);

}  // namespace talvane_cli
