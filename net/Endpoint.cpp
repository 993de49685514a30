// A host's addresses from the system's resolver, and the connect to the
// first of them that answers within the time-out.

#include "Endpoint.h"

#include "HostPort.h"
#include "SocketSystem.h"

#include <common/Deadline.h>

namespace talvane_net {

using talvane_common::Deadline;

namespace {

// Connects one socket to one address within the deadline.
SocketResult ConnectOne(const Endpoint& endpoint, const Deadline& deadline, const std::string& where, Socket& socket)
{
    Socket attempt;
    const SocketResult made = socket_system::Open(endpoint.family, endpoint.type, endpoint.protocol, attempt);
    if (!made.Ok())
        return made;
    const Socket::Handle handle = attempt.Native();
    int error = 0;
    const int started = socket_system::StartConnect(handle, endpoint, error);
    if (started < 0)
        return socket_system::Failure("cannot connect to " + where, error);
    if (started > 0) {
        const int ready = socket_system::AwaitConnect(handle, deadline, error);
        if (ready < 0)
            return socket_system::Failure("cannot wait for the connection to " + where, error);
        if (ready == 0)
            return SocketResult{SocketStatus::TimedOut, "no connection to " + where + " within the time-out"};
        if (!socket_system::Connected(handle, error))
            return socket_system::Failure("cannot connect to " + where, error);
    }
    socket_system::SendAtOnce(handle);
    socket = std::move(attempt);
    return SocketResult::Success();
}

}  // namespace

SocketResult LookUp(const std::string& host, unsigned short port, std::vector<Endpoint>& endpoints)
{
    return socket_system::Resolve(host, port, false, endpoints);
}

Endpoint AtPort(const Endpoint& endpoint, unsigned short port)
{
    Endpoint moved = endpoint;
    socket_system::ChangePort(moved, port);
    return moved;
}

SocketResult ConnectTo(const std::vector<Endpoint>& endpoints, const std::string& host, unsigned short port,
                       long timeoutMs, Socket& socket)
{
    const Deadline deadline(timeoutMs);
    const std::string where = JoinHostPort(host, port);
    SocketResult result{SocketStatus::Failed, "no address of " + where + " to connect to"};
    for (const Endpoint& endpoint : endpoints) {
        result = ConnectOne(endpoint, deadline, where, socket);
        if (result.Ok() || result.status == SocketStatus::TimedOut)
            return result;
    }
    return result;
}

}  // namespace talvane_net
