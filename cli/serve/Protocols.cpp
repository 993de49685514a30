// The table of talvane serve's protocols.

#include "Protocols.h"

#include "AdapterSession.h"
#include "HandsetSession.h"
#include "LineFront.h"
#include "RawSession.h"
#include "Vxi11Front.h"

namespace talvane_cli {
namespace {

// Turns a protocol's name into a row whose functions build the front that listens and, for a
// protocol of lines, the session of each connection. The session functions share one signature, so
// the server calls the one in the row without knowing the protocol. The handset's row stands apart
// from the table, so a lookup by name does not find it.
std::unique_ptr<ClientSession> OpenRaw(const SessionContext& context)
{
    return std::make_unique<RawSession>(context.port, context.address);
}

std::unique_ptr<ClientSession> OpenAdapter(const SessionContext& context)
{
    return std::make_unique<AdapterSession>(context.port, context.address);
}

std::unique_ptr<ClientSession> OpenHandset(const SessionContext& context)
{
    return std::make_unique<HandsetSession>(context.handsetLevel);
}

std::unique_ptr<Front> LineFrontOf(const Protocol& protocol, const SessionContext&)
{
    return std::make_unique<LineFront>(protocol);
}

// VXI-11: RPC records on a core and an abort channel and a port mapper, no
// line sessions.
std::unique_ptr<Front> Vxi11FrontOf(const Protocol&, const SessionContext& context)
{
    return std::make_unique<Vxi11Front>(context);
}

}  // namespace

const std::vector<Protocol>& TesterProtocols()
{
    // Built on the first call and kept to the program's end, since fronts and session threads
    // refer to its rows.
    static const std::vector<Protocol> kProtocols = {
        {"raw", 5025, Framing::Raw, true, &OpenRaw, &LineFrontOf, true},
        {"prologix", 1234, Framing::Adapter, true, &OpenAdapter, &LineFrontOf, true},
        {"vxi11", Vxi11Front::kCorePort, Framing::Raw, true, nullptr, &Vxi11FrontOf, false},
    };
    return kProtocols;
}

const Protocol* FindProtocol(const std::string& name)
{
    for (const Protocol& protocol : TesterProtocols())
        if (name == protocol.name)
            return &protocol;
    return nullptr;
}

const Protocol& HandsetProtocol()
{
    // withTester is false, so handset connections neither use up --once nor end it.
    static const Protocol kHandset = {"handset", 0, Framing::Raw, false, &OpenHandset, &LineFrontOf, false};
    return kHandset;
}

}  // namespace talvane_cli
