// Reading the LAN face's settings.

#include "LanSettings.h"

#include <common/FaceSettings.h>
#include <net/HostPort.h>

#include <cstddef>

namespace talvane_lan {
namespace {

const char* const kHost = "TALVANE_LAN_HOST";
const char* const kProtocol = "TALVANE_LAN_PROTOCOL";
const char* const kDevice = "TALVANE_LAN_DEVICE";
const char* const kSerial = "TALVANE_LAN_SERIAL";
const char* const kBaud = "TALVANE_LAN_BAUD";
const char* const kFlow = "TALVANE_LAN_FLOW";
const char* const kDialect = "TALVANE_LAN_DIALECT";

using talvane_common::QuotedSetting;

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

// What TALVANE_LAN_FLOW may name.
struct FlowRow {
    const char* name;
    talvane_serial::Flow flow;
};
const FlowRow kFlows[] = {{"none", talvane_serial::Flow::None}, {"rtscts", talvane_serial::Flow::RtsCts}};

// The row of a setting's table that the value names, or null.
template <typename Row, std::size_t count>
const Row* RowNamed(const Row (&rows)[count], const std::string& value)
{
    for (const Row& row : rows)
        if (value == row.name)
            return &row;
    return nullptr;
}

// The serial line's settings, for a controller named by TALVANE_LAN_SERIAL.
bool ReadLine(const talvane_common::SettingsReader& reader, Settings& read, std::string& error)
{
    const std::string baud = reader.Value(kBaud, "115200");
    unsigned long long rate = 0;
    if (!talvane_common::WholeNumber(baud, 921600, rate) || !talvane_serial::KnownBaud(static_cast<unsigned long>(rate))) {
        error = QuotedSetting(kBaud, baud) + " is no rate of a serial line (1200 to 921600 baud, such as 115200)";
        return false;
    }
    read.line.baud = static_cast<unsigned long>(rate);
    const std::string flow = reader.Value(kFlow, "none");
    const FlowRow* flowRow = RowNamed(kFlows, flow);
    if (!flowRow) {
        error = QuotedSetting(kFlow, flow) + " is neither none nor rtscts";
        return false;
    }
    read.line.flow = flowRow->flow;
    const std::string dialect = reader.Value(kDialect, "auto");
    read.dialect = talvane_common::ControllerNamed(dialect);
    if (dialect != "auto" && !read.dialect) {
        error = QuotedSetting(kDialect, dialect) + " is none of auto, prologix and ar488";
        return false;
    }
    return true;
}

}  // namespace

bool ReadSettings(const Lookup& lookup, Settings& settings, std::string& error)
{
    const talvane_common::SettingsReader reader(lookup);
    const auto value = [&reader](const char* name) { return reader.Value(name); };
    Settings read;

    const std::string protocol = reader.Value(kProtocol, "prologix");
    const ProtocolRow* row = RowNamed(kProtocols, protocol);
    if (!row) {
        error = QuotedSetting(kProtocol, protocol) + " is none of prologix, raw and vxi11";
        return false;
    }
    read.protocol = row->protocol;
    read.device = value(kDevice);

    const std::string host = value(kHost);
    read.serial = value(kSerial);
    if (read.Serial()) {
        if (!host.empty()) {
            error = std::string(kSerial) + " and " + kHost + " are both set: a station has a serial controller or an adapter on the network, not both";
            return false;
        }
        if (read.protocol != Protocol::Prologix) {
            error = QuotedSetting(kProtocol, protocol) + " with " + kSerial + ": a serial controller speaks prologix";
            return false;
        }
        if (!ReadLine(reader, read, error))
            return false;
        settings = read;
        return true;
    }
    if (host.empty()) {
        error = std::string(kHost) + " names no adapter (host or host:port), nor " + kSerial + " a serial controller";
        return false;
    }
    read.port = row->port;
    std::string why;
    if (!talvane_net::SplitHostPort(host, read.host, read.port, why)) {
        error = QuotedSetting(kHost, host) + " is no host or host:port: " + why;
        return false;
    }

    settings = read;
    return true;
}

}  // namespace talvane_lan
