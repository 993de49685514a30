#pragma once
// Before the demo's plan runs at a station on the network: one question in
// the protocol the LAN driver is about to speak there, answered within a few
// seconds or not, so that a station that speaks another protocol (a raw SCPI
// socket, a VXI-11 gateway where a Prologix-style adapter was meant, or the
// other way round) is named at once instead of costing the plan's every check
// its time-out. A Prologix-style adapter is asked its version (++ver, which it
// answers itself, addressing no device); a VXI-11 core port gets the RPC null
// call.

#include <string>

namespace talvane_cli {

// The bound on the connect and the answer together.
constexpr long kStationProbeMs = 3000;

// True when the station at HOST:PORT answered in the protocol (prologix or
// vxi11); false with what to tell the user.
bool StationAnswers(const std::string& hostPort, const std::string& protocol, std::string& error);

// True when the USB-serial controller at the device (a path or COMn, at
// 115200 baud without flow control) answered ++ver, asked every 250 ms for
// 3 s as the LAN driver asks it, with its answer's line and the family it
// names in named ("Prologix GPIB-USB Controller version 6.101 (prologix)");
// false with what to tell the user.
bool ControllerAnswers(const std::string& device, std::string& named, std::string& error);

}  // namespace talvane_cli
