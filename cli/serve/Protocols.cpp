// The table of talvane serve's protocols.

#include "Protocols.h"

#include "AdapterSession.h"
#include "HandsetSession.h"
#include "RawSession.h"

namespace talvane_cli {
namespace {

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

}  // namespace

const std::vector<Protocol>& TesterProtocols()
{
    static const std::vector<Protocol> kProtocols = {
        {"raw", 5025, Framing::Raw, true, &OpenRaw},
        {"prologix", 1234, Framing::Adapter, true, &OpenAdapter},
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
    static const Protocol kHandset = {"handset", 0, Framing::Raw, false, &OpenHandset};
    return kHandset;
}

}  // namespace talvane_cli
