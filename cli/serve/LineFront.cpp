// The front of a protocol of lines.

#include "LineFront.h"

#include "Server.h"

namespace talvane_cli {

// Opens one listening socket and leaves the accepting to the server. Listen has to succeed first:
// Listening reads the port back from that socket, which matters when port 0 let the system pick,
// and Run hands the same socket on.
bool LineFront::Listen(const FrontAddress& address, std::string& error)
{
    const talvane_driver::SocketResult result =
        talvane_driver::Listen(address.listen, static_cast<unsigned short>(address.port), m_listener);
    error = result.text;
    return result.Ok();
}

std::vector<std::string> LineFront::Listening(const std::string& address) const
{
    return {"listening on " + address + ":" + std::to_string(talvane_driver::LocalPort(m_listener)) + " (" +
            m_protocol.name + ")"};
}

void LineFront::Run(Server& server, const talvane_driver::Socket* handset) { server.Run(m_listener, m_protocol, handset); }

}  // namespace talvane_cli
