// The VXI-11 server's listening sockets and connections.

#include "Vxi11Server.h"

#include "RpcClient.h"
#include "Vxi11.h"
#include "Xdr.h"

#include <net/HostPort.h>
#include <net/Resolver.h>

#include <thread>
#include <vector>

namespace talvane_net {
namespace {

using talvane_net::Socket;
using talvane_net::SocketResult;
using talvane_net::SocketStatus;

constexpr std::size_t kChunk = 64 * 1024;
// Where a port mapper takes registrations: only from the host itself.
constexpr const char* kLoopback = "127.0.0.1";
// How often the making of room looks whether the closed connection has ended.
constexpr auto kRoomPoll = std::chrono::milliseconds(5);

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

// One call to the port mapper on the host at port: its XDR bool answer;
// reached is false when nothing took the connection.
LinkResult PortMapperCall(unsigned short port, std::uint32_t procedure, const vxi11::Mapping& mapping, bool& done,
                          bool& reached)
{
    talvane_net::Resolver names;
    RpcClient client;
    LinkResult result = client.Connect(names, kLoopback, port, Vxi11Server::kPortMapperMs);
    reached = result.Ok();
    std::string results;
    if (result.Ok())
        result = client.Call(vxi11::kPortMapperProgram, vxi11::kPortMapperVersion, procedure, vxi11::Encoded(mapping),
                             Vxi11Server::kPortMapperMs, results);
    XdrReader reader(results);
    if (result.Ok() && !(reader.Bool(done) && reader.Finished()))
        result = LinkResult::Of(LinkStatus::Lost, "an answer that is no port mapper's");
    return result;
}

// The log's count of the lines its rate left out.
std::string LeftOutLine(unsigned long leftOut)
{
    return std::to_string(leftOut) + " lines left out (at most " + std::to_string(Vxi11Server::kMostLinesASecond) +
           " a second)";
}

}  // namespace

SocketResult Vxi11Server::Listen(const std::string& address, unsigned short corePort, int portMapperPort,
                                 std::string& failed)
{
    Socket core;
    Socket abort;
    Socket portMapper;
    SocketResult result = talvane_net::Listen(address, corePort, core);
    failed = ChannelName(Vxi11Channel::Core);
    if (result.Ok()) {
        result = talvane_net::Listen(address, 0, abort);
        failed = ChannelName(Vxi11Channel::Abort);
    }
    PortMapping mapping = PortMapping::None;
    if (result.Ok() && portMapperPort >= 0) {
        result = talvane_net::Listen(address, static_cast<unsigned short>(portMapperPort), portMapper);
        failed = ChannelName(Vxi11Channel::PortMapper);
        mapping = result.Ok() ? PortMapping::Own : PortMapping::None;
    }
    if (!result.Ok() && core.IsOpen() && abort.IsOpen() && portMapperPort > 0) {
        // The port is taken: by the system's port mapper, or by something else.
        const unsigned short corePortGot = talvane_net::LocalPort(core);
        std::string why;
        if (Register(static_cast<unsigned short>(portMapperPort), corePortGot, why)) {
            mapping = PortMapping::Registered;
            result = SocketResult::Success();
        } else if (!why.empty()) {
            Say("cannot listen on " + address + ":" + std::to_string(portMapperPort) + " (" + result.text +
                "), and what holds it took no registration (" + why + "): serving the core channel alone, on port " +
                std::to_string(corePortGot));
            result = SocketResult::Success();
        }
    }
    if (!result.Ok())
        return result;
    failed.clear();
    m_core = std::move(core);
    m_abort = std::move(abort);
    m_portMapper = std::move(portMapper);
    m_mapping = mapping;
    m_service.SetPorts(CorePort(), AbortPort());
    return result;
}

bool Vxi11Server::Register(unsigned short port, unsigned short corePort, std::string& why)
{
    why.clear();
    const vxi11::Mapping mapping{vxi11::kCoreProgram, vxi11::kVersion, vxi11::kTcp, corePort};
    bool done = false;
    bool reached = false;
    // A registration left by a server that died is taken back first.
    const LinkResult unset = PortMapperCall(port, vxi11::kUnset, mapping, done, reached);
    if (!reached)
        return false;  // nothing listens there: the listen failed for another cause
    if (!unset.Ok()) {
        why = unset.text;
        return false;
    }
    const LinkResult set = PortMapperCall(port, vxi11::kSet, mapping, done, reached);
    if (!set.Ok() || !done) {
        why = set.Ok() ? "the port mapper refused the registration" : set.text;
        return false;
    }
    m_registeredPort = port;
    m_registeredWith = JoinHostPort(kLoopback, port);
    return true;
}

void Vxi11Server::Unregister()
{
    if (m_mapping != PortMapping::Registered)
        return;
    m_mapping = PortMapping::None;
    bool done = false;
    bool reached = false;
    const LinkResult unset = PortMapperCall(m_registeredPort, vxi11::kUnset,
                                            vxi11::Mapping{vxi11::kCoreProgram, vxi11::kVersion}, done, reached);
    if (!unset.Ok() || !done)
        Say("the registration with the port mapper on " + m_registeredWith + " could not be taken back: " +
            (unset.Ok() ? std::string("it had none") : unset.text));
}

void Vxi11Server::Run(const std::function<bool()>& stopping)
{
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
    Unregister();
    SayLeftOut();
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

void Vxi11Server::Say(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_logLock);
    const Clock::time_point now = m_now();
    if (now - m_logSecond >= std::chrono::seconds(1)) {
        if (m_leftOut > 0)
            m_log(LeftOutLine(m_leftOut));
        m_leftOut = 0;
        m_logged = 0;
        m_logSecond = now;
    }
    if (m_logged < kMostLinesASecond) {
        ++m_logged;
        m_log(line);
    } else {
        ++m_leftOut;
    }
}

void Vxi11Server::SayLeftOut()
{
    std::lock_guard<std::mutex> lock(m_logLock);
    if (m_leftOut > 0)
        m_log(LeftOutLine(m_leftOut));
    m_leftOut = 0;
}

bool Vxi11Server::MakeRoom(unsigned number)
{
    {
        std::lock_guard<std::mutex> lock(m_openLock);
        const Clock::time_point now = m_now();
        std::map<unsigned, std::shared_ptr<Connection>>::iterator idlest = m_open.end();
        for (auto open = m_open.begin(); open != m_open.end(); ++open) {
            const Connection& connection = *open->second;
            if (connection.inCall || connection.close.load() || now - connection.lastCall < std::chrono::milliseconds(kIdleMs))
                continue;
            if (idlest == m_open.end() || connection.lastCall < idlest->second->lastCall)
                idlest = open;
        }
        if (idlest == m_open.end())
            return false;
        idlest->second->close.store(true);
        const long idleSeconds =
            static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(now - idlest->second->lastCall).count());
        Say("connection " + std::to_string(idlest->first) + " closed: no call for " + std::to_string(idleSeconds) +
            " s, to make room for connection " + std::to_string(number));
    }
    // It ends within a slice of its wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * kSliceMs);
    while (m_connectionThreads.Full() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(kRoomPoll);
        m_connectionThreads.Reap();
    }
    return !m_connectionThreads.Full();
}

void Vxi11Server::Called(Connection& connection, bool inCall)
{
    std::lock_guard<std::mutex> lock(m_openLock);
    connection.inCall = inCall;
    connection.lastCall = m_now();
}

void Vxi11Server::Take(const Socket& listener, Vxi11Channel channel)
{
    Socket accepted;
    if (!talvane_net::Accept(listener, 0, accepted).Ok())
        return;
    const unsigned number = ++m_connections;
    if (m_connectionThreads.Full() && !MakeRoom(number)) {
        Say("connection " + std::to_string(number) + " closed: " + std::to_string(kMostConnections) +
            " connections are open already, none idle for " + std::to_string(kIdleMs / 1000) + " s");
        return;
    }
    const auto connection = std::make_shared<Connection>();
    {
        std::lock_guard<std::mutex> lock(m_openLock);
        connection->lastCall = m_now();
        m_open[number] = connection;
    }
    std::string why;
    const ConnectionThreads::Started started = m_connectionThreads.Start(
        std::move(accepted),
        [this, channel, number, connection](Socket& socket) { Serve(socket, channel, number, connection); }, false,
        why);
    if (started != ConnectionThreads::Started::Yes) {
        std::lock_guard<std::mutex> lock(m_openLock);
        m_open.erase(number);
    }
    if (started == ConnectionThreads::Started::NoThread)
        Say("connection " + std::to_string(number) + " closed: no thread for it (" + why + ")");
}

void Vxi11Server::Serve(Socket& socket, Vxi11Channel channel, unsigned number,
                        const std::shared_ptr<Connection>& connection)
{
    const std::string name = "connection " + std::to_string(number) + " (" + ChannelName(channel) + ")";
    const auto stopping = [this, &connection] { return m_stop.load() || connection->close.load(); };
    RecordReader reader;
    std::deque<std::string> records;
    std::vector<char> buffer(kChunk);
    Clock::time_point recordBegan;
    bool open = true;
    while (open && !stopping()) {
        std::size_t received = 0;
        const SocketResult got = talvane_net::Receive(socket, buffer.data(), buffer.size(), kSliceMs, received);
        if (got.status != SocketStatus::TimedOut) {
            if (!got.Ok())
                break;
            const bool wasInRecord = reader.InRecord();
            if (!reader.Feed(buffer.data(), received, records)) {
                Say(name + ": closed, a record longer than the server takes");
                break;
            }
            // A record's time runs from the bytes that began it.
            if (!wasInRecord || !records.empty())
                recordBegan = Clock::now();
        }
        while (open && !records.empty() && !stopping()) {
            Called(*connection, true);
            const std::string reply = m_service.Answer(channel, number, records.front());
            records.pop_front();
            Called(*connection, false);
            if (!reply.empty() && !SendWatching(socket, Framed(reply), kSendMs, kSliceMs, stopping))
                open = false;
        }
        if (open && reader.InRecord() && Clock::now() - recordBegan > std::chrono::milliseconds(m_recordMs)) {
            Say(name + ": closed, a record unended for " + std::to_string(m_recordMs) + " ms");
            open = false;
        }
    }
    socket.Close();
    m_service.Disconnected(number);
    std::lock_guard<std::mutex> lock(m_openLock);
    m_open.erase(number);
}

}  // namespace talvane_net
