#pragma once
// The kinds of client talvane serve takes, one row each: the protocols that
// --protocol offers (a SCPI raw socket, the Prologix-style adapter protocol),
// and the handset's test interface on --handset-port. A row gives the name,
// the default port, how the client's bytes are cut into lines and the session
// each connection gets; adding a protocol is one ClientSession class and one
// row.

#include "BusPort.h"
#include "Framing.h"
#include "Session.h"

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
    std::unique_ptr<ClientSession> (*open)(const SessionContext& context);
};

// The protocols of --protocol, in the order its help names them.
const std::vector<Protocol>& TesterProtocols();
// The row of the name; null when --protocol offers none of that name.
const Protocol* FindProtocol(const std::string& name);
// The handset's test interface.
const Protocol& HandsetProtocol();

}  // namespace talvane_cli
