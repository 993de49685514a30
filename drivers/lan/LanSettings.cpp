// Reading the LAN face's settings.

#include "LanSettings.h"

#include <FaceSettings.h>
#include <Socket.h>

namespace talvane_lan {
namespace {

// Turns the three variables below into one Settings value, or into a sentence on the first that
// does not fit. The protocol is settled before the host, since its row in kProtocols supplies the
// port. Values gather in a local copy that reaches the caller only when complete.
const char* const kHost = "TALVANE_LAN_HOST";
const char* const kProtocol = "TALVANE_LAN_PROTOCOL";
const char* const kDevice = "TALVANE_LAN_DEVICE";

using talvane_driver::QuotedSetting;

// What TALVANE_LAN_PROTOCOL may name, with the port of a host named without one.
struct ProtocolRow {
    const char* name;
    Protocol protocol;
    unsigned short port;
};
const ProtocolRow kProtocols[] = {
    {"prologix", Protocol::Prologix, kPrologixPort},
    {"raw", Protocol::Raw, kRawPort},
    {"vxi11", Protocol::Vxi11, kAskPortMapper},  // the host's port mapper names the core channel's port
};

}  // namespace

bool ReadSettings(const Lookup& lookup, Settings& settings, std::string& error)
{
    const talvane_driver::SettingsReader reader(lookup);
    const auto value = [&reader](const char* name) { return reader.Value(name); };
    Settings read;

    const std::string protocol = reader.Value(kProtocol, "prologix");
    const ProtocolRow* row = nullptr;
    // The comparison is exact, case included: "raw" finds its row, "RAW" finds none and is
    // refused.
    for (const ProtocolRow& candidate : kProtocols)
        if (protocol == candidate.name)
            row = &candidate;
    if (!row) {
        error = QuotedSetting(kProtocol, protocol) + " is none of prologix, raw and vxi11";
        return false;
    }
    read.protocol = row->protocol;
    read.device = value(kDevice);

    const std::string host = value(kHost);
    if (host.empty()) {
        error = std::string(kHost) + " names no adapter (host or host:port)";
        return false;
    }
    // The protocol's port goes in before the split, so that a host named alone keeps it: 5025 for
    // raw.
    read.port = row->port;
    std::string why;
    if (!talvane_driver::SplitHostPort(host, read.host, read.port, why)) {
        error = QuotedSetting(kHost, host) + " is no host or host:port: " + why;
        return false;
    }

    // Every failure has returned by now, so a false result leaves the caller's settings as they
    // were.
    settings = read;
    return true;
}

}  // namespace talvane_lan
