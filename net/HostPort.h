#pragma once
// A host and TCP port as a station engineer writes them: "host:port",
// "[v6]:port", a bare name or address. Read by the LAN face's settings, the
// program's --station and its probe, before anything is looked up.

#include <string>

namespace talvane_net {

// Splits "host:port", "host" (port stays as given), "[v6]:port" or "[v6]"; a
// bare IPv6 address (more than one colon) is a host without a port.
// False, with the reason, for an empty host or a port that is not 1..65535.
bool SplitHostPort(const std::string& text, std::string& host, unsigned short& port, std::string& why);

// The host and port as a message names them: "host:port", "[v6]:port".
std::string JoinHostPort(const std::string& host, unsigned short port);

}  // namespace talvane_net
