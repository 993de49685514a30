// The front of a protocol of lines.

#include "LineFront.h"

#include "Server.h"

#include <net/HostPort.h>

namespace talvane_cli {

bool LineFront::Listen(const FrontAddress& address, std::string& error)
{
    const talvane_net::SocketResult result =
        talvane_net::Listen(address.listen, static_cast<unsigned short>(address.port), m_listener);
    error = result.text;
    return result.Ok();
}

std::vector<std::string> LineFront::Listening(const std::string& address) const
{
    return {"listening on " + talvane_net::JoinHostPort(address, talvane_net::LocalPort(m_listener)) + " (" + m_protocol.name +
            ")"};
}

void LineFront::Run(Server& server, const talvane_net::Socket* handset) { server.Run(m_listener, m_protocol, handset); }

}  // namespace talvane_cli
