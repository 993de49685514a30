// talvane serve's connections. Each client connection is a session of its own on a thread of its own, up
// to kMostSessions at once; one more is closed as soon as it is taken. A
// session waits for its client in short slices, so that Ctrl-C or SIGTERM
// ends every session and the server within a slice.

#include "Server.h"

#include "StopSignal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace talvane_cli {
namespace {

using talvane_net::Socket;
using talvane_net::SocketResult;
using talvane_net::SocketStatus;

// One thread takes connections and starts a session thread for each; that thread reads bytes, cuts
// them into lines, hands each line to the session and sends its answer before the next. The
// connection count and the --once flag change only on the accepting thread, so neither needs a
// lock. The sessions share the context and the stop flag. On the way out the flag is raised first
// and the threads are joined after.
constexpr std::size_t kMostSessions = 64;
constexpr long kSliceMs = 100;       // how long a wait goes before the stop flag is looked at
constexpr long kSendTimeoutMs = 10000;  // a client that takes no reply for this long is closed

void Log(const std::string& text)
{
    std::fprintf(stderr, "talvane serve: %s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace

Server::Server(const SessionContext& context, bool once) : m_context(context), m_once(once), m_sessions(kMostSessions) {}

bool Server::Stopping() const { return m_stop.load() || StopAsked(); }

void Server::Run(const Socket& listener, const Protocol& protocol, const Socket* handset)
{
    std::vector<const Socket*> listeners{&listener};
    if (handset)
        listeners.push_back(handset);
    while (!Stopping()) {
        if (Reap() && m_once)
            break;
        bool failed = false;
        for (std::size_t index : talvane_net::ReadyListeners(listeners, kSliceMs))
            failed = !Take(*listeners[index], index == 0 ? protocol : HandsetProtocol()) || failed;
        // A connection that cannot be taken (no descriptor left) stays
        // waiting, and the listener readable: no spinning on it either.
        if (failed)
            std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
    }
    StopAll();
    Log("stopped");
}

bool Server::Take(const Socket& listener, const Protocol& protocol)
{
    Socket accepted;
    const SocketResult taken = talvane_net::Accept(listener, 0, accepted);
    if (taken.status == SocketStatus::TimedOut)
        return true;  // gone again before it was taken
    if (!taken.Ok()) {
        if (!m_acceptFailing)
            Log(taken.text + " (the open sessions go on; new connections wait, tried again every " +
                std::to_string(kSliceMs) + " ms)");
        m_acceptFailing = true;
        return false;
    }
    if (m_acceptFailing)
        Log("taking connections again");
    m_acceptFailing = false;
    const unsigned number = ++m_connections;
    if (protocol.withTester && m_once && m_servedOne) {
        Log("connection " + std::to_string(number) + " closed: --once serves one connection");
        return true;
    }
    std::string why;
    switch (m_sessions.Start(std::move(accepted), [this, &protocol, number](Socket& socket) {
        Serve(socket, &protocol, number);
    }, protocol.withTester, why)) {
    case talvane_net::ConnectionThreads::Started::Full:
        Log("connection " + std::to_string(number) + " closed: " + std::to_string(kMostSessions) +
            " sessions are open already");
        return true;
    case talvane_net::ConnectionThreads::Started::NoThread:
        Log("connection " + std::to_string(number) + " closed: no thread for its session (" + why + ")");
        return true;
    case talvane_net::ConnectionThreads::Started::Yes:
        break;
    }
    if (protocol.withTester)
        m_servedOne = true;
    return true;
}

bool Server::Reap() { return m_sessions.Reap(); }

void Server::StopAll()
{
    // Raised before the join, which would otherwise wait for clients to hang up by themselves.
    m_stop.store(true);
    m_sessions.JoinAll();
}

void Server::Busy(unsigned long milliseconds) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!Stopping()) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return;
        // A busy time of 250 ms sleeps about 100, 100 and 50 ms, with the stop flag looked at
        // before each.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(kSliceMs)));
    }
}

bool Server::Send(const Socket& socket, const std::string& bytes) const
{
    return talvane_net::SendWatching(socket, bytes, kSendTimeoutMs, kSliceMs, [this] { return Stopping(); });
}

void Server::Serve(Socket& socket, const Protocol* protocol, unsigned number)
{
    const std::string name = "connection " + std::to_string(number);
    LineFramer framer(protocol->framing);
    const std::unique_ptr<ClientSession> session = protocol->open(m_context);
    std::vector<char> buffer(4096);
    std::vector<std::string> lines;
    bool open = true;
    while (open && !Stopping()) {
        std::size_t received = 0;
        const SocketResult got = talvane_net::Receive(socket, buffer.data(), buffer.size(), kSliceMs, received);
        if (got.status == SocketStatus::TimedOut)
            continue;
        if (!got.Ok()) {
            if (framer.Pending() > 0)
                Log(name + ": " + std::to_string(framer.Pending()) + " bytes of an unended line dropped");
            break;
        }
        lines.clear();
        const bool fits = framer.Feed(buffer.data(), received, lines);
        for (const std::string& line : lines) {
            if (Stopping())
                break;
            const Answer answer = session->Line(line);
            if (!answer.bytes.empty() && !Send(socket, answer.bytes)) {
                open = false;
                break;
            }
            if (answer.busyMs)
                Busy(answer.busyMs);
        }
        if (!fits) {
            Log(name + ": closed, a line longer than " + std::to_string(LineFramer::kMostLine) + " bytes");
            open = false;
        }
    }
    socket.Close();
}

}  // namespace talvane_cli
