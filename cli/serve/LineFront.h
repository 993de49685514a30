#pragma once
// The front of a protocol of lines (raw, prologix): one listener, each of
// whose connections is a session of the server (Server.h).

#include "Front.h"
#include "Protocols.h"

namespace talvane_cli {

class LineFront : public Front {
public:
    explicit LineFront(const Protocol& protocol) : m_protocol(protocol) {}

    bool Listen(const FrontAddress& address, std::string& error) override;
    std::vector<std::string> Listening(const std::string& address) const override;
    void Run(Server& server, const talvane_net::Socket* handset) override;

private:
    const Protocol& m_protocol;
    talvane_net::Socket m_listener;
};

}  // namespace talvane_cli
