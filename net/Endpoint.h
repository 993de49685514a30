#pragma once
// A host's addresses as the system's resolver gives them, and the connect to
// the first that answers. The look-up may take as long as the resolver takes:
// a caller with a time-out goes through Resolver.h, which waits for it only
// until its deadline.

#include "Socket.h"

#include <string>
#include <vector>

namespace talvane_net {

// One address of a host and port, as a connect takes it.
struct Endpoint {
    int family = 0;
    int type = 0;
    int protocol = 0;
    std::vector<unsigned char> address;  // the system's socket address
};

// Looks the host (a name or a numeric address) up with the system's
// resolver, which may take as long as it takes: a caller that has a time-out
// runs it where it need not wait for it (the LAN face's Resolver).
SocketResult LookUp(const std::string& host, unsigned short port, std::vector<Endpoint>& endpoints);
// The same address at another TCP port.
Endpoint AtPort(const Endpoint& endpoint, unsigned short port);

// Connects to the first of the addresses that answers, within the time-out;
// host and port name them in a message.
SocketResult ConnectTo(const std::vector<Endpoint>& endpoints, const std::string& host, unsigned short port,
                       long timeoutMs, Socket& socket);

}  // namespace talvane_net
