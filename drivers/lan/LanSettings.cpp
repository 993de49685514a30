// Reading the LAN face's settings.

#include "LanSettings.h"

#include <CallLine.h>
#include <Socket.h>

namespace talvane_lan {
namespace {

const char* const kHost = "TALVANE_LAN_HOST";
const char* const kProtocol = "TALVANE_LAN_PROTOCOL";
const char* const kDevice = "TALVANE_LAN_DEVICE";

std::string Quoted(const char* name, const std::string& value)
{
    return std::string(name) + "=" + talvane_driver::Quote(value);
}

}  // namespace

bool ReadSettings(const Lookup& lookup, Settings& settings, std::string& error)
{
    const auto value = [&lookup](const char* name) {
        const char* text = lookup(name);
        return std::string(text ? text : "");
    };
    Settings read;

    const std::string protocol = value(kProtocol);
    if (protocol == "raw") {
        read.protocol = Protocol::Raw;
    } else if (protocol == "vxi11") {
        read.protocol = Protocol::Vxi11;
    } else if (!protocol.empty() && protocol != "prologix") {
        error = Quoted(kProtocol, protocol) + " is none of prologix, raw and vxi11";
        return false;
    }
    read.device = value(kDevice);

    const std::string host = value(kHost);
    if (host.empty()) {
        error = std::string(kHost) + " names no adapter (host or host:port)";
        return false;
    }
    read.port = read.protocol == Protocol::Raw     ? kRawPort
                : read.protocol == Protocol::Vxi11 ? kAskPortMapper
                                                   : kPrologixPort;
    std::string why;
    if (!talvane_driver::SplitHostPort(host, read.host, read.port, why)) {
        error = Quoted(kHost, host) + " is no host or host:port: " + why;
        return false;
    }

    settings = read;
    return true;
}

}  // namespace talvane_lan
