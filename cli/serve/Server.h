#pragma once
// talvane serve's server: the connections of its listeners, each a session of
// the listener's protocol on a thread of its own, until a stop signal.

#include "Protocols.h"

#include <net/ServerConnections.h>
#include <net/Socket.h>

#include <atomic>
#include <string>

namespace talvane_cli {

class Server {
public:
    Server(const SessionContext& context, bool once);
    ~Server() { StopAll(); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Serves the protocol on the listener, and the handset's test interface
    // on its own when given, until a stop signal, or with --once until the
    // first tester connection has closed.
    void Run(const talvane_net::Socket& listener, const Protocol& protocol, const talvane_net::Socket* handset);

private:
    bool Stopping() const;
    // Takes a connection waiting at the listener; false when the system
    // refuses to (no descriptor left), said once until it takes one again.
    bool Take(const talvane_net::Socket& listener, const Protocol& protocol);
    // Sends an answer in slices of the wait, so that a client that takes no
    // bytes holds no stop up; false when it took none for the send's time-out.
    bool Send(const talvane_net::Socket& socket, const std::string& bytes) const;
    void Serve(talvane_net::Socket& socket, const Protocol* protocol, unsigned number);
    // Waits as the session stays busy, for an adapter's read that timed out.
    void Busy(unsigned long milliseconds) const;
    // Joins the sessions that have ended; true when a tester session was among them.
    bool Reap();
    void StopAll();

    SessionContext m_context;
    bool m_once;
    bool m_servedOne = false;
    bool m_acceptFailing = false;  // said on standard error, not said again until a connection is taken
    unsigned m_connections = 0;
    std::atomic<bool> m_stop{false};
    talvane_net::ConnectionThreads m_sessions;  // a tester session's thread is marked
};

}  // namespace talvane_cli
