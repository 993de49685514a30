// A server's connections: the wait on its listeners and their threads.

#include "ServerConnections.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace talvane_net {

// Gives a server's loop waits and sends cut into slices, so that it can look for a stop in
// between, and a thread for each connection. A worker's thread sets done as its last step, Reap
// joins the workers so marked, and JoinAll waits for all that remain. The worker list has no lock
// here, so calls to Start, Reap and JoinAll must not overlap.
std::vector<std::size_t> ReadyListeners(const std::vector<const talvane_net::Socket*>& listeners, long sliceMs)
{
    std::vector<std::size_t> ready;
    const talvane_net::SocketResult waited = talvane_net::WaitReadable(listeners, sliceMs, ready);
    // A failed wait may return at once; the sleep keeps a calling loop from spinning.
    if (waited.status == talvane_net::SocketStatus::Failed)
        std::this_thread::sleep_for(std::chrono::milliseconds(sliceMs));
    if (!waited.Ok())
        ready.clear();
    return ready;
}

bool SendWatching(const talvane_net::Socket& socket, const std::string& bytes, long timeoutMs, long sliceMs,
                  const std::function<bool()>& stopping)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (!stopping()) {
        std::size_t sent = 0;
        const talvane_net::SocketResult result =
            talvane_net::SendAll(socket, bytes.data() + done, bytes.size() - done, sliceMs, sent);
        // A slice that times out may have sent a part: after 30 of 100 bytes the next starts at
        // byte 30.
        done += sent;
        if (result.Ok())
            return true;
        // Checked after a slice, so one is tried even with a time-out of 0.
        if (result.status != talvane_net::SocketStatus::TimedOut || std::chrono::steady_clock::now() >= until)
            return false;
    }
    return false;
}

ConnectionThreads::Started ConnectionThreads::Start(talvane_net::Socket connection,
                                                   std::function<void(talvane_net::Socket&)> serve, bool marked,
                                                   std::string& why)
{
    // Ended workers count until Reap removes them.
    if (m_workers.size() >= m_most)
        return Started::Full;
    // Shared, so the flag stays in place for the thread when its Worker is moved.
    auto done = std::make_shared<std::atomic<bool>>(false);
    Worker worker{std::thread(), done, marked};
    try {
        worker.thread = std::thread(
            [serve = std::move(serve), done](talvane_net::Socket socket) {
                serve(socket);
                done->store(true);
            },
            std::move(connection));
    } catch (const std::system_error& error) {
        why = error.what();
        return Started::NoThread;
    }
    m_workers.push_back(std::move(worker));
    return Started::Yes;
}

bool ConnectionThreads::Reap()
{
    bool markedEnded = false;
    for (auto worker = m_workers.begin(); worker != m_workers.end();) {
        if (!worker->done->load()) {
            ++worker;
            continue;
        }
        worker->thread.join();
        markedEnded = markedEnded || worker->marked;
        worker = m_workers.erase(worker);
    }
    return markedEnded;
}

// Tells no thread to stop: it blocks until each serve function returns.
void ConnectionThreads::JoinAll()
{
    for (Worker& worker : m_workers)
        if (worker.thread.joinable())
            worker.thread.join();
    m_workers.clear();
}

}  // namespace talvane_net
