// Look-ups of a peer's name, one thread each, waited for until a deadline.

#include "Resolver.h"

#include <common/Deadline.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <exception>
#include <thread>

using talvane_common::Deadline;

namespace talvane_net {

// Shared by the owner and the look-up's thread, which may outlive the call
// that started it (and the Resolver, in a host's static destructors).
struct Resolver::Job {
    Job(std::string name, unsigned short number) : host(std::move(name)), port(number) {}

    const std::string host;
    const unsigned short port;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;  // the fields below are set, under the mutex
    SocketResult result;
    std::vector<Endpoint> endpoints;
};

Resolver::Resolver(HostLookup lookup) : m_lookup(std::move(lookup)) {}

SocketResult Resolver::Resolve(const std::string& host, unsigned short port, long timeoutMs,
                               std::vector<Endpoint>& endpoints)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto failed = [&host](const std::string& why) {
        return SocketResult{SocketStatus::Failed, "cannot resolve " + host + ": " + why};
    };
    for (;;) {
        if (m_job) {
            Job& job = *m_job;
            std::unique_lock<std::mutex> lock(job.mutex);
            if (!job.ended.wait_until(lock, end, [&job] { return job.done; }))
                return failed(job.host == host ? "no answer within the time-out"
                                               : "no answer within the time-out (" + job.host + " is looked up still)");
            if (job.host == host) {
                if (job.result.Ok()) {
                    // The name's addresses serve every port: a gateway's
                    // port mapper and its core channel are looked up once.
                    endpoints.clear();
                    for (const Endpoint& endpoint : job.endpoints)
                        endpoints.push_back(AtPort(endpoint, port));
                    return job.result;
                }
                // A failure is not kept: the next call asks again.
                const SocketResult result = job.result;
                lock.unlock();
                m_job.reset();
                return result;
            }
            lock.unlock();
            m_job.reset();
        }
        auto job = std::make_shared<Job>(host, port);
        try {
            std::thread([job, lookup = m_lookup] {
                std::vector<Endpoint> found;
                const SocketResult result = lookup(job->host, job->port, found);
                const std::lock_guard<std::mutex> lock(job->mutex);
                job->result = result;
                job->endpoints = std::move(found);
                job->done = true;
                job->ended.notify_all();
            }).detach();
        } catch (const std::exception& error) {
            return failed(std::string("cannot start the look-up: ") + error.what());
        }
        m_job = std::move(job);
    }
}

void Resolver::Forget()
{
    if (!m_job)
        return;
    std::unique_lock<std::mutex> lock(m_job->mutex);
    if (!m_job->done)
        return;  // still the one look-up under way
    lock.unlock();
    m_job.reset();
}

SocketResult Connect(Resolver& names, const std::string& host, unsigned short port, long timeoutMs, Socket& socket)
{
    const Deadline time(timeoutMs);
    std::vector<Endpoint> endpoints;
    const SocketResult found = names.Resolve(host, port, time.LeftMs(), endpoints);
    if (!found.Ok())
        return found;
    const SocketResult result = ConnectTo(endpoints, host, port, time.LeftMs(), socket);
    if (!result.Ok())
        names.Forget();
    return result;
}

SocketResult Connect(const std::string& host, unsigned short port, long timeoutMs, Socket& socket)
{
    Resolver names;
    return Connect(names, host, port, timeoutMs, socket);
}

}  // namespace talvane_net
