#pragma once
// A peer's name looked up within a call's time-out: the LAN face's adapter or
// gateway, a station the program probes. The system's resolver may take many
// seconds for a name that nobody answers for, and it cannot be told to stop,
// so each look-up runs on a thread of its own and the call waits for it only
// until its deadline; a call that finds a look-up under way waits for that one
// rather than starting another, so that there is at most one for its owner
// however many calls give up on it. The addresses found are kept for the
// connects to the same host after it, at whatever port, until one of those
// connects fails. The look-up itself is a function a test hands in instead of
// the system's resolver.

#include "Endpoint.h"
#include "Socket.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace talvane_net {

using HostLookup =
    std::function<SocketResult(const std::string& host, unsigned short port, std::vector<Endpoint>& endpoints)>;

class Resolver {
public:
    explicit Resolver(HostLookup lookup = &LookUp);

    // The addresses of the host at the port, within the time-out; Failed, naming
    // the host, when the look-up failed or did not end in time.
    SocketResult Resolve(const std::string& host, unsigned short port, long timeoutMs,
                         std::vector<Endpoint>& endpoints);
    // The addresses kept did not answer: the next connect looks the host up again.
    void Forget();

private:
    struct Job;

    HostLookup m_lookup;
    std::shared_ptr<Job> m_job;  // the last look-up started, under way or done
};

// The host looked up through names and connected to, both within the
// time-out; when no address answers, names forgets them and the next connect
// looks the host up again.
SocketResult Connect(Resolver& names, const std::string& host, unsigned short port, long timeoutMs, Socket& socket);
// The same with a look-up of its own, for a connection made once.
SocketResult Connect(const std::string& host, unsigned short port, long timeoutMs, Socket& socket);

}  // namespace talvane_net
