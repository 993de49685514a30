#pragma once
// The front of talvane serve's protocol: the sockets its clients reach it on,
// the lines that say where they are, and the serving of its clients until a
// stop signal. A protocol of lines has one listener whose connections are
// sessions of the server (LineFront.h); one with connection handling of its
// own has a front of its own (VXI-11, Vxi11Front.h: RPC records on a core and
// an abort channel, and a port mapper). Each row of the protocol table names
// its front, so that the program asks no protocol by name.

#include <net/Socket.h>

#include <string>
#include <vector>

namespace talvane_cli {

class Server;

// Where the front listens, as the command line gives it.
struct FrontAddress {
    std::string listen;      // the address
    int port = 0;            // the protocol's port (0: the system picks)
    int portMapperPort = 0;  // VXI-11's port mapper (0: none)
};

class Front {
public:
    virtual ~Front() = default;
    // False with the one line to say when it cannot listen; nothing is left
    // listening then.
    virtual bool Listen(const FrontAddress& address, std::string& error) = 0;
    // Where it listens, one line each ("listening on 127.0.0.1:5025 (raw)").
    virtual std::vector<std::string> Listening(const std::string& address) const = 0;
    // Serves until a stop signal, with the handset's test interface on the
    // server beside it when given.
    virtual void Run(Server& server, const talvane_net::Socket* handset) = 0;
};

}  // namespace talvane_cli
