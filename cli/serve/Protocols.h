#pragma once
// The kinds of client talvane serve takes, one row each: the protocols that
// --protocol offers (a SCPI raw socket, the Prologix-style adapter protocol,
// VXI-11), and the handset's test interface on --handset-port. A row gives the
// name, the default port, how the client's bytes are cut into lines and the
// session each connection gets, and the front that listens for it (Front.h);
// adding a protocol of lines is one ClientSession class and one row, a protocol
// with connection handling of its own one Front class and one row.

#include "BusPort.h"
#include "Front.h"
#include "Framing.h"
#include "ClientSession.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace talvane_cli {

// What the sessions of one server stand on.
struct SessionContext {
    BusPort& port;
    int address;  // the tester's GPIB address
    // The simulated handset's test interface: its power control level.
    std::function<void(long)> handsetLevel;
};

struct Protocol {
    const char* name;  // as --protocol takes it and the listening line says it
    int defaultPort;
    Framing framing;
    bool withTester;  // a session with the tester, which --once counts; the handset's is not
    std::unique_ptr<ClientSession> (*open)(const SessionContext& context);  // null: the front has no line sessions
    std::unique_ptr<Front> (*front)(const Protocol& protocol, const SessionContext& context);
    bool once;  // --once can serve one connection of it
};

// The protocols of --protocol, in the order its help names them.
const std::vector<Protocol>& TesterProtocols();
// The row of the name; null when --protocol offers none of that name.
const Protocol* FindProtocol(const std::string& name);
// The handset's test interface.
const Protocol& HandsetProtocol();

}  // namespace talvane_cli
