#pragma once
// One client connection of talvane serve, whatever its protocol: it takes the
// client's lines, as the protocol's framing cuts them, one at a time, and
// gives what goes back. Each protocol is one class behind this and one row of
// the protocol table (Protocols.h); the server knows no protocol by name.

#include <string>

namespace talvane_cli {

// What a line gives: bytes for the client, and how long the session stays
// busy (as an adapter does with a read that timed out) before it takes the
// next line.
struct Answer {
    std::string bytes;
    unsigned long busyMs = 0;
};

class ClientSession {
public:
    virtual ~ClientSession() = default;
    virtual Answer Line(const std::string& line) = 0;
};

}  // namespace talvane_cli
