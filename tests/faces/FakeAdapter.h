#pragma once
// A LAN-to-GPIB adapter, or an instrument's own socket, as a test needs one:
// it listens on 127.0.0.1 on a port the system picks (or the one given),
// keeps every byte each connection brings, and answers line by line as its
// responder says. A prologix line ends at a '\n' that no ESC escapes; a raw
// line at any '\n'. The responder's reply goes back at once, and it may close
// the connection after it, or go on sending a reply that never ends. Its
// thread serves until the object is destroyed.

#include <net/Socket.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talvane_test {

constexpr char kEndlessByte = 'x';

struct AdapterAction {
    std::string reply;
    bool close = false;  // close the connection after the reply
    bool endless = false;  // after the reply, kEndlessByte without end, as fast as the peer takes them
    bool trickle = false;  // with endless: at most 64 KiB of them a millisecond, far fewer than a socket takes
};

// Called with each line a connection sends, without its '\n'.
using AdapterResponder = std::function<AdapterAction(const std::string& line)>;

class FakeAdapter {
public:
    // prologix: lines end at an unescaped '\n', and the queued replies answer
    // "++read eoi"; raw: lines end at '\n', and they answer a line ending '?'.
    explicit FakeAdapter(bool prologix, unsigned short port = 0);
    ~FakeAdapter();
    FakeAdapter(const FakeAdapter&) = delete;
    FakeAdapter& operator=(const FakeAdapter&) = delete;

    bool Listening() const { return m_listener.IsOpen(); }
    unsigned short Port() const { return m_port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

    // The next reply of the default responder.
    void Queue(const std::string& reply);
    void Respond(AdapterResponder responder);

    // How many connections came so far.
    std::size_t Connections();
    // The bytes connection (0, 1, ...) has brought, once there are at least
    // size of them, or what there is after 5 s.
    std::string Bytes(std::size_t connection, std::size_t size);
    // True once the connection has ended (by its peer or by us), within 5 s.
    bool Ended(std::size_t connection);
    // Sends bytes nobody asked for on the last connection, now.
    void Send(const std::string& bytes);
    // Closes every connection now; true once done.
    bool CloseAll();

private:
    struct Connection {
        talvane_net::Socket socket;
        std::string bytes;
        std::size_t lineStart = 0;
        std::size_t scanned = 0;
        bool escaped = false;
        bool ended = false;
        bool endless = false;
        bool trickle = false;
    };

    void Serve();
    void Take(Connection& connection);
    // Under the lock: the next bytes of the endless replies.
    void SendEndless();
    void Lines(Connection& connection);
    AdapterAction Answer(const std::string& line);
    // Waits up to 5 s for the condition, checked under the lock.
    bool Await(const std::function<bool()>& condition);

    const bool m_prologix;
    talvane_net::Socket m_listener;
    unsigned short m_port = 0;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::deque<std::string> m_replies;
    AdapterResponder m_responder;
    bool m_closeAll = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace talvane_test
