// The fake adapter's thread: accept, record, answer line by line.

#include "FakeAdapter.h"

#include <algorithm>
#include <chrono>

namespace talvane_test {
namespace {

using talvane_net::SocketStatus;

// The longest Serve waits when no reply is endless. Setting m_stop or m_closeAll wakes nothing, so
// this bounds how late either is noticed: about 5 ms on a quiet adapter.
constexpr long kPollMs = 5;
constexpr long kSendMs = 2000;
constexpr auto kPatience = std::chrono::seconds(5);
constexpr char kEscape = 0x1B;

}  // namespace

FakeAdapter::FakeAdapter(bool prologix, unsigned short port) : m_prologix(prologix)
{
    if (talvane_net::Listen("127.0.0.1", port, m_listener).Ok())
        m_port = talvane_net::LocalPort(m_listener);
    // Started last: Serve reads m_listener from its first round on, so the listener and the port
    // must be settled before the thread exists.
    m_thread = std::thread([this] { Serve(); });
}

FakeAdapter::~FakeAdapter()
{
    // Must come before the join, since Serve leaves its loop only on seeing it at the top of a
    // round.
    m_stop = true;
    m_thread.join();
}

void FakeAdapter::Queue(const std::string& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies.push_back(reply);
}

void FakeAdapter::Respond(AdapterResponder responder)
{
    // Serve's thread calls the responder with this same mutex held, so a responder must not call
    // Queue, Send or another method that locks it: that would deadlock.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responder = std::move(responder);
}

std::size_t FakeAdapter::Connections()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections.size();
}

bool FakeAdapter::Await(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        {
            // The condition runs with the mutex held and so may read m_connections directly. The
            // lock is let go before the sleep, or Serve could never make the condition true.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (condition())
                return true;
        }
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string FakeAdapter::Bytes(std::size_t connection, std::size_t size)
{
    // The result is dropped on purpose: after 5 s the caller still gets what came, and its
    // comparison shows the difference. More than size bytes may be returned, so surplus bytes show
    // up too.
    Await([&] { return connection < m_connections.size() && m_connections[connection]->bytes.size() >= size; });
    std::lock_guard<std::mutex> lock(m_mutex);
    return connection < m_connections.size() ? m_connections[connection]->bytes : std::string();
}

bool FakeAdapter::Ended(std::size_t connection)
{
    return Await([&] { return connection < m_connections.size() && m_connections[connection]->ended; });
}

void FakeAdapter::Send(const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Sent under the lock, so these bytes cannot land inside a reply that Serve's thread is
    // sending.
    if (!m_connections.empty() && !m_connections.back()->ended)
        talvane_net::SendAll(m_connections.back()->socket, bytes, kSendMs);
}

bool FakeAdapter::CloseAll()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closeAll = true;
    }
    // The sockets are closed by Serve, which may be waiting on them now; it clears the flag once
    // all are closed.
    return Await([&] { return !m_closeAll; });
}

void FakeAdapter::Serve()
{
    while (!m_stop) {
        std::vector<const talvane_net::Socket*> sockets;
        std::vector<Connection*> open;
        {
            // The lists are made under the lock and waited on without it, so tests can call in
            // meanwhile. The pointers stay valid: each Connection has its own allocation, and none
            // is erased while Serve runs.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_closeAll) {
                for (auto& connection : m_connections) {
                    connection->socket.Close();
                    connection->ended = true;
                }
                m_closeAll = false;
            }
            if (m_listener.IsOpen())
                sockets.push_back(&m_listener);
            for (auto& connection : m_connections)
                if (!connection->ended) {
                    sockets.push_back(&connection->socket);
                    open.push_back(connection.get());
                }
        }
        long waitMs = kPollMs;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            SendEndless();
            // An endless reply must not wait for input: 0 ms at full speed, 1 ms for a trickle,
            // which so gets one 64 KiB piece about each millisecond.
            for (const Connection* connection : open)
                if (connection->endless)
                    waitMs = std::min(waitMs, connection->trickle ? 1L : 0L);
        }
        std::vector<std::size_t> ready;
        if (!talvane_net::WaitReadable(sockets, waitMs, ready).Ok())
            continue;
        // The listener, when open, takes index 0 of sockets but has no entry in open. With it,
        // ready index 2 is open[1].
        const std::size_t first = m_listener.IsOpen() ? 1 : 0;
        for (std::size_t index : ready) {
            if (index < first) {
                auto connection = std::make_unique<Connection>();
                if (talvane_net::Accept(m_listener, 0, connection->socket).Ok()) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_connections.push_back(std::move(connection));
                }
            } else {
                Take(*open[index - first]);
            }
        }
    }
}

void FakeAdapter::Take(Connection& connection)
{
    char chunk[4096];
    std::size_t received = 0;
    const talvane_net::SocketResult result =
        talvane_net::Receive(connection.socket, chunk, sizeof chunk, 0, received);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Nothing to read after all: the connection stays. Any other failure ends it.
    if (result.status == SocketStatus::TimedOut)
        return;
    if (!result.Ok()) {
        connection.socket.Close();
        connection.ended = true;
        return;
    }
    connection.bytes.append(chunk, received);
    Lines(connection);
}

void FakeAdapter::SendEndless()
{
    static const std::string chunk(1 << 20, kEndlessByte);
    constexpr std::size_t kTrickle = 64 << 10;
    for (auto& connection : m_connections) {
        if (connection->ended || !connection->endless)
            continue;
        // As much as the system takes now; a full buffer is no failure.
        const talvane_net::SocketResult result =
            talvane_net::SendAll(connection->socket, chunk.data(), connection->trickle ? kTrickle : chunk.size(), 0);
        if (!result.Ok() && result.status != SocketStatus::TimedOut) {
            connection->socket.Close();
            connection->ended = true;
        }
    }
}

// Under the lock: answers each whole line that has come.
void FakeAdapter::Lines(Connection& connection)
{
    // Scanning goes on where the last call stopped, with the escape state kept, so a line or an
    // ESC pair may be split between receives. In prologix "A", ESC, '\n', "B", '\n' is one line,
    // handed on with its ESC still in it.
    for (; connection.scanned < connection.bytes.size() && !connection.ended; ++connection.scanned) {
        const char c = connection.bytes[connection.scanned];
        if (connection.escaped) {
            connection.escaped = false;
            continue;
        }
        if (m_prologix && c == kEscape) {
            connection.escaped = true;
            continue;
        }
        if (c != '\n')
            continue;
        const std::string line =
            connection.bytes.substr(connection.lineStart, connection.scanned - connection.lineStart);
        connection.lineStart = connection.scanned + 1;
        const AdapterAction action = Answer(line);
        if (!action.reply.empty())
            talvane_net::SendAll(connection.socket, action.reply, kSendMs);
        // Once set, these hold until the connection ends; a later line cannot stop an endless
        // reply.
        connection.endless = connection.endless || action.endless;
        connection.trickle = connection.trickle || action.trickle;
        if (action.close) {
            connection.socket.Close();
            connection.ended = true;
        }
    }
}

AdapterAction FakeAdapter::Answer(const std::string& line)
{
    // A responder replaces the queue altogether: replies queued beside it are not sent.
    if (m_responder)
        return m_responder(line);
    const bool asked = m_prologix ? line == "++read eoi" : (!line.empty() && line.back() == '?');
    AdapterAction action;
    // Asked with an empty queue, the adapter stays silent, which is how tests get a read that
    // times out.
    if (asked && !m_replies.empty()) {
        action.reply = m_replies.front();
        m_replies.pop_front();
    }
    return action;
}

}  // namespace talvane_test
