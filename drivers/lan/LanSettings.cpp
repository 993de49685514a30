// Reading the LAN face's settings.

#include "LanSettings.h"

#include <FaceSettings.h>
#include <Socket.h>

namespace talvane_lan {
namespace {

const char* const kHost = "TALVANE_LAN_HOST";
const char* const kProtocol = "TALVANE_LAN_PROTOCOL";

using talvane_driver::QuotedSetting;

}  // namespace

bool ReadSettings(const Lookup& lookup, Settings& settings, std::string& error)
{
    const talvane_driver::SettingsReader reader(lookup);
    const auto value = [&reader](const char* name) { return reader.Value(name); };
    Settings read;

    const std::string protocol = value(kProtocol);
    if (protocol == "raw") {
        read.protocol = Protocol::Raw;
    } else if (!protocol.empty() && protocol != "prologix") {
        error = QuotedSetting(kProtocol, protocol) + " is neither prologix nor raw";
        return false;
    }

    const std::string host = value(kHost);
    if (host.empty()) {
        error = std::string(kHost) + " names no adapter (host or host:port)";
        return false;
    }
    read.port = read.protocol == Protocol::Raw ? kRawPort : kPrologixPort;
    std::string why;
    if (!talvane_driver::SplitHostPort(host, read.host, read.port, why)) {
        error = QuotedSetting(kHost, host) + " is no host or host:port: " + why;
        return false;
    }

    settings = read;
    return true;
}

}  // namespace talvane_lan
