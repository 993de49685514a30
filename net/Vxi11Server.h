#pragma once
// The VXI-11 server on TCP: the core channel, the abort channel and the port
// mapper, each on a listening socket of its own, every connection a thread
// of its own that cuts its byte stream into RPC records and hands each to
// the service (Vxi11Service.h), whose reply it sends back.
//
// Bounded against bad peers: at most kMostConnections connections at once
// (one more is closed as soon as it is taken); a record fragment over 1 MiB
// or a record over 2 MiB closes its connection; so does a record that has
// begun and not ended within kRecordMs, and a client that takes no reply for
// kSendMs. A record that is no call is passed over. When a connection ends,
// its links go with it. Waits run in slices of kSliceMs, so that the stop
// the caller asks for ends every connection within a slice.

#include "ServerConnections.h"
#include "Vxi11Service.h"

#include <Socket.h>

#include <atomic>
#include <functional>
#include <string>

namespace talvane_net {

class Vxi11Server {
public:
    static constexpr std::size_t kMostConnections = 128;
    static constexpr long kSliceMs = 100;
    static constexpr long kRecordMs = 10000;
    static constexpr long kSendMs = 10000;

    using Log = std::function<void(const std::string& line)>;

    // recordMs: how long a record may take from its first byte to its last.
    Vxi11Server(Vxi11Service& service, Log log, long recordMs = kRecordMs)
        : m_service(service), m_log(std::move(log)), m_recordMs(recordMs), m_connectionThreads(kMostConnections)
    {
    }
    ~Vxi11Server() { JoinConnections(); }
    Vxi11Server(const Vxi11Server&) = delete;
    Vxi11Server& operator=(const Vxi11Server&) = delete;

    // Listens on the address: the core channel on corePort and the abort
    // channel on a port the system picks, and the port mapper on
    // portMapperPort unless that is negative (0: the system picks). On
    // failure, failed names what could not listen ("core channel", "port
    // mapper") and nothing is left listening.
    talvane_driver::SocketResult Listen(const std::string& address, unsigned short corePort, int portMapperPort,
                                        std::string& failed);
    unsigned short CorePort() const { return talvane_driver::LocalPort(m_core); }
    unsigned short AbortPort() const { return talvane_driver::LocalPort(m_abort); }
    // 0 when it serves no port mapper.
    unsigned short PortMapperPort() const { return talvane_driver::LocalPort(m_portMapper); }

    // Serves until stopping() is true (asked between slices) or Stop, then
    // ends every connection and joins its thread.
    void Run(const std::function<bool()>& stopping);
    // Asks Run to end within a slice, and every connection's wait to end;
    // safe from any thread. The connections are joined by Run (or, where it
    // never ran, by the destructor), on the thread that started them.
    void Stop();

private:
    void JoinConnections();
    void Take(const talvane_driver::Socket& listener, Vxi11Channel channel);
    void Serve(talvane_driver::Socket& socket, Vxi11Channel channel, unsigned number);

    Vxi11Service& m_service;
    Log m_log;
    const long m_recordMs;
    talvane_driver::Socket m_core;
    talvane_driver::Socket m_abort;
    talvane_driver::Socket m_portMapper;
    std::atomic<bool> m_stop{false};
    unsigned m_connections = 0;
    ConnectionThreads m_connectionThreads;
};

}  // namespace talvane_net
