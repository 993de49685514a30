// A server's side: listening on an address and port, and taking the
// connections that come.

#include "Socket.h"

#include "Endpoint.h"
#include "HostPort.h"
#include "SocketSystem.h"

#include <common/Deadline.h>

namespace talvane_net {

using talvane_common::Deadline;

// Opens a listening socket and takes connections from it, on top of the calls in socket_system.
// Listen tries the resolved addresses in order and hands over the first that opens, binds and
// listens; listener is untouched until then, and if none works the last attempt's failure is
// returned. Accept waits and takes by turns until it holds a connection or a step fails.
SocketResult Listen(const std::string& host, unsigned short port, Socket& listener)
{
    std::vector<Endpoint> endpoints;
    SocketResult result = socket_system::Resolve(host, port, true, endpoints);
    if (!result.Ok())
        return result;
    const std::string where = JoinHostPort(host, port);
    for (const Endpoint& endpoint : endpoints) {
        Socket attempt;
        result = socket_system::Open(endpoint.family, endpoint.type, endpoint.protocol, attempt);
        if (!result.Ok())
            continue;
        int error = 0;
        if (!socket_system::BindAndListen(attempt.Native(), endpoint, error)) {
            result = socket_system::Failure("cannot listen on " + where, error);
            continue;
        }
        listener = std::move(attempt);
        return SocketResult::Success();
    }
    return result;
}

unsigned short LocalPort(const Socket& socket)
{
    return socket.IsOpen() ? socket_system::BoundPort(socket.Native()) : 0;
}

SocketResult Accept(const Socket& listener, long timeoutMs, Socket& accepted)
{
    // One deadline spans all rounds, so waking without a connection does not start the time-out
    // afresh.
    const Deadline deadline(timeoutMs);
    for (;;) {
        const SocketResult waited = socket_system::AwaitToRead(listener.Native(), deadline, "a connection");
        if (!waited.Ok())
            return waited;
        Socket taken;
        const SocketResult result = socket_system::AcceptOne(listener.Native(), taken);
        if (!result.Ok())
            return result;
        // AcceptOne can succeed and still leave taken closed; the loop then goes back to waiting.
        if (taken.IsOpen()) {
            accepted = std::move(taken);
            return result;
        }
    }
}

}  // namespace talvane_net
