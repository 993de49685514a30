#pragma once
// What the LAN driver face is set to, read from the host's environment each
// time it opens a connection, so that a changed variable takes effect at the
// next connect:
//   TALVANE_LAN_HOST      the adapter (or the tester's own socket): host or
//                         host:port, [v6]:port for an IPv6 address; the port
//                         is 1234 for prologix and 5025 for raw when not given;
//                         for vxi11 the host's port mapper names it
//   TALVANE_LAN_PROTOCOL  prologix (a LAN-to-GPIB adapter's socket protocol;
//                         the default), raw (an instrument's own SCPI socket)
//                         or vxi11 (a VXI-11 gateway or LAN instrument)
//   TALVANE_LAN_DEVICE    vxi11: the device every descriptor links to (inst0
//                         for a LAN instrument); by default gpib0,PAD[,SAD]
// or, for a USB-serial GPIB controller, in place of TALVANE_LAN_HOST:
//   TALVANE_LAN_SERIAL    the controller's serial port (/dev/ttyUSB0, COM5);
//                         it speaks the adapter protocol (prologix)
//   TALVANE_LAN_BAUD      the line's rate (115200)
//   TALVANE_LAN_FLOW      none (the default) or rtscts
//   TALVANE_LAN_DIALECT   auto (from its ++ver answer; the default),
//                         prologix or ar488
// The host has no default: a station whose adapter is not named is told so.

#include <common/AdapterVersion.h>
#include <common/FaceSettings.h>
#include <serial/SerialPort.h>

#include <string>

namespace talvane_lan {

enum class Protocol { Prologix, Raw, Vxi11 };

constexpr unsigned short kPrologixPort = 1234;
constexpr unsigned short kRawPort = 5025;
constexpr unsigned short kAskPortMapper = 0;  // vxi11 without a port

struct Settings {
    std::string host;
    unsigned short port = kPrologixPort;
    Protocol protocol = Protocol::Prologix;
    std::string device;  // vxi11: TALVANE_LAN_DEVICE, empty for the descriptor's own
    std::string serial;  // TALVANE_LAN_SERIAL: the controller's port; empty over TCP
    talvane_serial::LineSettings line;
    const talvane_common::ControllerRow* dialect = nullptr;  // TALVANE_LAN_DIALECT; null: auto, from its ++ver answer

    bool Serial() const { return !serial.empty(); }
};

// The value of a variable, or null when it is not set.
using Lookup = talvane_common::SettingLookup;

// False with the error in words (naming the variable, its value and what it
// may be) for the first variable that does not fit.
bool ReadSettings(const Lookup& lookup, Settings& settings, std::string& error);

}  // namespace talvane_lan
