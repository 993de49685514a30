// A host and port as text, both ways.

#include "HostPort.h"

#include <common/Numbers.h>

namespace talvane_net {

using talvane_common::WholeNumber;

// Turns the text for a host and port into its two parts and back. SplitHostPort works on local
// copies and writes host and port only once the whole text has passed, so a failed call changes
// nothing but why. JoinHostPort puts the brackets back around a host that contains a colon,
// without which the port could not be told from the address.
bool SplitHostPort(const std::string& text, std::string& host, unsigned short& port, std::string& why)
{
    std::string name = text;
    std::string number;
    bool hasPort = false;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        const std::string rest = close == std::string::npos ? std::string() : text.substr(close + 1);
        if (close == std::string::npos || (!rest.empty() && rest[0] != ':')) {
            why = "\"" + text + "\" is no [address]:port";
            return false;
        }
        // For "[::1]:5025" close is 4, so the name is the 3 characters "::1" and rest is ":5025".
        name = text.substr(1, close - 1);
        hasPort = !rest.empty();
        if (hasPort)
            number = rest.substr(1);
    } else {
        const std::size_t colon = text.find(':');
        // One colon separates the port; more are a bare IPv6 address.
        if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
            hasPort = true;
            name = text.substr(0, colon);
            number = text.substr(colon + 1);
        }
    }
    if (name.empty()) {
        why = "\"" + text + "\" names no host";
        return false;
    }
    // The caller's port is the default: a text without a port keeps it, and it is not
    // range-checked here.
    int value = port;
    if (hasPort && !WholeNumber(number, 1, 65535, value)) {
        why = "\"" + number + "\" in \"" + text + "\" is no TCP port (1 to 65535)";
        return false;
    }
    host = name;
    port = static_cast<unsigned short>(value);
    return true;
}

std::string JoinHostPort(const std::string& host, unsigned short port)
{
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace talvane_net
