#pragma once
// A raw SCPI socket session of talvane serve: each line is a message to the
// tester; a reply, when the message gave one, goes back ending in a line
// feed.

#include "BusPort.h"
#include "ClientSession.h"

#include <string>

namespace talvane_cli {

class RawSession : public ClientSession {
public:
    RawSession(BusPort& port, int address) : m_port(port), m_address(address) {}
    // The reply to the message; no bytes when it gave none.
    Answer Line(const std::string& message) override;

private:
    BusPort& m_port;
    int m_address;
};

}  // namespace talvane_cli
