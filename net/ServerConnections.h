#pragma once
// A server's client connections (talvane serve's sessions, the VXI-11
// server's connections): the wait for them on its listeners, and the sends
// of their replies, in slices that let it look at its stop between them, and their threads, one each, at most
// a number of them at once; each marks itself done as its connection ends,
// the server joins those between its waits, and joins the rest when it stops.
// A thread the system cannot give is said, not thrown.

#include <net/Socket.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace talvane_net {

// One slice of the wait: the indexes of the listeners with a connection to
// take. A wait that fails takes its slice all the same, so that a failing
// wait never spins.
std::vector<std::size_t> ReadyListeners(const std::vector<const talvane_net::Socket*>& listeners, long sliceMs);

// Sends all of the bytes within timeoutMs, in slices of sliceMs between
// which stopping() is asked; false when the peer did not take them in time,
// the connection failed, or the stop came first.
bool SendWatching(const talvane_net::Socket& socket, const std::string& bytes, long timeoutMs, long sliceMs,
                  const std::function<bool()>& stopping);

class ConnectionThreads {
public:
    enum class Started { Yes, Full, NoThread };

    explicit ConnectionThreads(std::size_t most) : m_most(most) {}
    ~ConnectionThreads() { JoinAll(); }
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    // Serves the connection on a thread of its own, which then holds its
    // socket; marked, it is one that Reap tells of. Full when the most are
    // running; NoThread, with the system's words in why, when there is no
    // thread for it. Else the connection is closed.
    Started Start(talvane_net::Socket connection, std::function<void(talvane_net::Socket&)> serve, bool marked,
                  std::string& why);
    // True when the most are running (Start would say Full).
    bool Full() const { return m_workers.size() >= m_most; }
    // Joins the threads whose connection has ended; true when a marked one
    // was among them.
    bool Reap();
    // Joins every thread; each must be ending (its server stopping).
    void JoinAll();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        bool marked;
    };

    const std::size_t m_most;
    std::list<Worker> m_workers;
};

}  // namespace talvane_net
