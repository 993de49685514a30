// The VXI-11 server's listening sockets and connections.

#include "Vxi11Server.h"

#include <chrono>
#include <vector>

namespace talvane_net {
namespace {

using talvane_driver::Socket;
using talvane_driver::SocketResult;
using talvane_driver::SocketStatus;
using Clock = std::chrono::steady_clock;

// The size of each connection's receive buffer. Longer records are put together by the
// RecordReader over several receives.
constexpr std::size_t kChunk = 64 * 1024;

const char* ChannelName(Vxi11Channel channel)
{
    switch (channel) {
    case Vxi11Channel::Core:
        return "core channel";
    case Vxi11Channel::Abort:
        return "abort channel";
    case Vxi11Channel::PortMapper:
        return "port mapper";
    }
    return "";
}

}  // namespace

// The sockets stay local until all have succeeded, so a failure closes those already opened and
// leaves the members as they were.
SocketResult Vxi11Server::Listen(const std::string& address, unsigned short corePort, int portMapperPort,
                                 std::string& failed)
{
    Socket core;
    Socket abort;
    Socket portMapper;
    SocketResult result = talvane_driver::Listen(address, corePort, core);
    // Set before the result is looked at, so that on failure it names the last channel tried.
    // Success clears it below.
    failed = ChannelName(Vxi11Channel::Core);
    if (result.Ok()) {
        // Port 0 lets the system pick. Clients learn the port from create_link's reply or from
        // GETPORT.
        result = talvane_driver::Listen(address, 0, abort);
        failed = ChannelName(Vxi11Channel::Abort);
    }
    if (result.Ok() && portMapperPort >= 0) {
        result = talvane_driver::Listen(address, static_cast<unsigned short>(portMapperPort), portMapper);
        failed = ChannelName(Vxi11Channel::PortMapper);
    }
    if (!result.Ok())
        return result;
    failed.clear();
    m_core = std::move(core);
    m_abort = std::move(abort);
    m_portMapper = std::move(portMapper);
    // Must follow the moves, since CorePort and AbortPort read the member sockets.
    m_service.SetPorts(CorePort(), AbortPort());
    return result;
}

void Vxi11Server::Run(const std::function<bool()>& stopping)
{
    // The two vectors run in parallel: a listener's index is also its channel's, so they must grow
    // together.
    std::vector<const Socket*> listeners{&m_core, &m_abort};
    std::vector<Vxi11Channel> channels{Vxi11Channel::Core, Vxi11Channel::Abort};
    if (m_portMapper.IsOpen()) {
        listeners.push_back(&m_portMapper);
        channels.push_back(Vxi11Channel::PortMapper);
    }
    while (!m_stop.load() && !stopping()) {
        m_connectionThreads.Reap();
        for (std::size_t index : talvane_net::ReadyListeners(listeners, kSliceMs))
            Take(*listeners[index], channels[index]);
    }
    JoinConnections();
}

// Both halves are needed: m_stop ends the loops of Run and Serve, and the service's Stop wakes the
// calls that wait inside Answer for a lock or for data.
void Vxi11Server::Stop()
{
    m_stop.store(true);
    m_service.Stop();
}

void Vxi11Server::JoinConnections()
{
    Stop();
    m_connectionThreads.JoinAll();
}

void Vxi11Server::Take(const Socket& listener, Vxi11Channel channel)
{
    Socket accepted;
    // Time-out 0: a client that has gone again since the listener was ready must not hold up the
    // other listeners.
    if (!talvane_driver::Accept(listener, 0, accepted).Ok())
        return;
    // Only Run's thread comes here, so a plain counter is enough. A connection that is then
    // refused has used up its number too.
    const unsigned number = ++m_connections;
    std::string why;
    // channel and number are captured by value because Take returns while the connection's thread
    // still runs.
    switch (m_connectionThreads.Start(std::move(accepted), [this, channel, number](Socket& socket) {
        Serve(socket, channel, number);
    }, false, why)) {
    case ConnectionThreads::Started::Full:
        m_log("connection " + std::to_string(number) + " closed: " + std::to_string(kMostConnections) +
              " connections are open already");
        return;
    case ConnectionThreads::Started::NoThread:
        m_log("connection " + std::to_string(number) + " closed: no thread for it (" + why + ")");
        return;
    case ConnectionThreads::Started::Yes:
        return;
    }
}

void Vxi11Server::Serve(Socket& socket, Vxi11Channel channel, unsigned number)
{
    const std::string name = "connection " + std::to_string(number) + " (" + ChannelName(channel) + ")";
    RecordReader reader;
    std::deque<std::string> records;
    std::vector<char> buffer(kChunk);
    Clock::time_point recordBegan;
    bool open = true;
    while (open && !m_stop.load()) {
        std::size_t received = 0;
        const SocketResult got = talvane_driver::Receive(socket, buffer.data(), buffer.size(), kSliceMs, received);
        if (got.status != SocketStatus::TimedOut) {
            if (!got.Ok())
                break;
            // Asked before Feed, which changes the answer. Bytes that continue a record without
            // ending one must leave its start time alone, or a slow sender could prolong it for
            // ever.
            const bool wasInRecord = reader.InRecord();
            if (!reader.Feed(buffer.data(), received, records)) {
                m_log(name + ": closed, a record longer than the server takes");
                break;
            }
            // A record's time runs from the bytes that began it.
            if (!wasInRecord || !records.empty())
                recordBegan = Clock::now();
        }
        // One read may complete several records. They are answered in the order they came, and an
        // empty reply means nothing is sent.
        while (open && !records.empty() && !m_stop.load()) {
            const std::string reply = m_service.Answer(channel, number, records.front());
            records.pop_front();
            if (!reply.empty() && !talvane_driver::SendAll(socket, Framed(reply), kSendMs).Ok())
                open = false;
        }
        // Checked after time-outs as well, so a client that falls silent in mid-record is caught.
        // One that is idle between records is not limited.
        if (open && reader.InRecord() && Clock::now() - recordBegan > std::chrono::milliseconds(m_recordMs)) {
            m_log(name + ": closed, a record unended for " + std::to_string(m_recordMs) + " ms");
            open = false;
        }
    }
    socket.Close();
    // Runs on the connection's own thread after its last Answer, so none of its own calls is still
    // using the links that this removes.
    m_service.Disconnected(number);
}

}  // namespace talvane_net
