#pragma once
// The VXI-11 server on TCP: the core channel, the abort channel and the port
// mapper, each on a listening socket of its own, every connection a thread
// of its own that cuts its byte stream into RPC records and hands each to
// the service (Vxi11Service.h), whose reply it sends back.
//
// Bounded against bad peers: at most kMostConnections connections at once;
// when they are all open, the one idle longest (no call for kIdleMs or more,
// and none under way) is closed to make room for the new one, which is
// closed itself when none is. A record fragment over 1 MiB or a record over
// 2 MiB closes its connection; so does a record that has begun and not ended
// within kRecordMs, and a client that takes no reply for kSendMs. A record
// that is no call is passed over. When a connection ends, its links go with
// it. Waits, sends included, run in slices of kSliceMs, so that the stop the
// caller asks for ends every connection within a slice. What it logs is at
// most kMostLinesASecond lines a second; those left out are counted in the
// next line after that second.
//
// The port mapper: where its port is taken and what holds it is a port
// mapper (the system's rpcbind), the core program and version are registered
// with it instead (a registration left by a server that died is replaced),
// and taken back when the server stops; where what holds it takes no
// registration, that is said in one line and the core channel is served
// alone.
//
// The clock of idleness and of the log's rate is the server's Now, the
// steady clock unless a test gives its own.

#include "ServerConnections.h"
#include "Vxi11Service.h"

#include <net/Socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace talvane_net {

class Vxi11Server {
public:
    static constexpr std::size_t kMostConnections = 128;
    static constexpr long kSliceMs = 50;
    static constexpr long kRecordMs = 10000;
    static constexpr long kSendMs = 10000;
    static constexpr long kIdleMs = 30000;
    static constexpr int kMostLinesASecond = 10;
    // How long the port mapper that holds the port has to answer.
    static constexpr long kPortMapperMs = 1000;

    using Log = std::function<void(const std::string& line)>;
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // What the server does for the port mapper.
    enum class PortMapping { None, Own, Registered };

    // recordMs: how long a record may take from its first byte to its last.
    Vxi11Server(Vxi11Service& service, Log log, long recordMs = kRecordMs, Now now = &Clock::now)
        : m_service(service), m_log(std::move(log)), m_recordMs(recordMs), m_now(std::move(now)),
          m_logSecond(m_now()), m_connectionThreads(kMostConnections)
    {
    }
    ~Vxi11Server()
    {
        JoinConnections();
        Unregister();
    }
    Vxi11Server(const Vxi11Server&) = delete;
    Vxi11Server& operator=(const Vxi11Server&) = delete;

    // Listens on the address: the core channel on corePort and the abort
    // channel on a port the system picks, and the port mapper on
    // portMapperPort unless that is negative (0: the system picks), or the
    // registration with the port mapper that holds that port. On failure,
    // failed names what could not listen ("core channel", "port mapper") and
    // nothing is left listening.
    talvane_net::SocketResult Listen(const std::string& address, unsigned short corePort, int portMapperPort,
                                        std::string& failed);
    unsigned short CorePort() const { return talvane_net::LocalPort(m_core); }
    unsigned short AbortPort() const { return talvane_net::LocalPort(m_abort); }
    // 0 when it serves no port mapper of its own.
    unsigned short PortMapperPort() const { return talvane_net::LocalPort(m_portMapper); }
    PortMapping Mapping() const { return m_mapping; }
    // Where the port mapper it registered with listens (host:port).
    const std::string& RegisteredWith() const { return m_registeredWith; }

    // Serves until stopping() is true (asked between slices) or Stop, then
    // ends every connection and joins its thread, and takes back its
    // registration with the port mapper.
    void Run(const std::function<bool()>& stopping);
    // Asks Run to end within a slice, and every connection's wait to end;
    // safe from any thread. The connections are joined by Run (or, where it
    // never ran, by the destructor), on the thread that started them.
    void Stop();

private:
    // A connection as the making of room sees it (under m_openLock).
    struct Connection {
        Clock::time_point lastCall;
        bool inCall = false;
        std::atomic<bool> close{false};
    };

    void JoinConnections();
    void Take(const talvane_net::Socket& listener, Vxi11Channel channel);
    void Serve(talvane_net::Socket& socket, Vxi11Channel channel, unsigned number,
               const std::shared_ptr<Connection>& connection);
    // Closes the connection idle longest, if one has been for kIdleMs, and
    // waits for it to end; true when there is room then.
    bool MakeRoom(unsigned number);
    void Called(Connection& connection, bool inCall);
    // Registers the core program at corePort with the port mapper that
    // holds the port (UNSET, then SET); false, with why, when what is there
    // takes no registration, and with why empty when nothing is there.
    bool Register(unsigned short port, unsigned short corePort, std::string& why);
    void Unregister();
    // A line to the log, within its rate.
    void Say(const std::string& line);
    void SayLeftOut();

    Vxi11Service& m_service;
    Log m_log;
    const long m_recordMs;
    const Now m_now;
    std::mutex m_logLock;
    Clock::time_point m_logSecond;  // when the second of the log's rate began
    int m_logged = 0;               // lines in it
    unsigned long m_leftOut = 0;
    std::mutex m_openLock;
    std::map<unsigned, std::shared_ptr<Connection>> m_open;
    PortMapping m_mapping = PortMapping::None;
    std::string m_registeredWith;
    unsigned short m_registeredPort = 0;
    talvane_net::Socket m_core;
    talvane_net::Socket m_abort;
    talvane_net::Socket m_portMapper;
    std::atomic<bool> m_stop{false};
    unsigned m_connections = 0;
    ConnectionThreads m_connectionThreads;
};

}  // namespace talvane_net
