// The tests' USB-serial controller on a pseudo-terminal.

#include "FakeController.h"

#include <cstdio>

#include <unistd.h>

namespace talvane_test {
namespace {

using Clock = std::chrono::steady_clock;
// Longest single wait of Serve's read. While the line is silent, a stop or a host's close is
// noticed after about one slice.
constexpr long kSliceMs = 10;

}  // namespace

FakeController::FakeController(const std::string& version, const std::string& link) : m_version(version), m_link(link)
{
    // Relink needs the port name, so it runs only after a good Open. If either step fails no
    // thread starts, and Serving() tells the test.
    m_serving = m_pty.Open().Ok() && Relink();
    if (m_serving)
        m_thread = std::thread([this] { Serve(); });
}

FakeController::~FakeController()
{
    {
        // The inner scope gives the lock back before the join. Serve takes the same mutex on every
        // turn, so joining with it held would deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    if (m_thread.joinable())
        m_thread.join();
    ::unlink(m_link.c_str());
}

bool FakeController::Relink()
{
    // The link is made under a second name and renamed over the old one. rename replaces in one
    // step, so a host that opens the link finds the old port or the new one, never a gap. A
    // leftover is removed first because symlink refuses an existing name.
    const std::string fresh = m_link + ".new";
    ::unlink(fresh.c_str());
    return ::symlink(m_pty.PortName().c_str(), fresh.c_str()) == 0 && ::rename(fresh.c_str(), m_link.c_str()) == 0;
}

std::string FakeController::Port()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pty.PortName();
}

void FakeController::Queue(const std::string& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies.push_back(reply);
}

void FakeController::RestartAtOpen(long milliseconds, const std::string& noise)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_restartMs = milliseconds;
    m_noise = noise;
}

void FakeController::Stall()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stalled = true;
}

void FakeController::UnplugAtNextRead(long replugMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unplugReplugMs = replugMs;
}

std::vector<std::string> FakeController::Lines()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

std::vector<std::string> FakeController::Lines(std::size_t count)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // On time-out the lines so far are still returned, so a shortage shows up in the caller's
    // comparison.
    m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_lines.size() >= count; });
    return m_lines;
}

void FakeController::Forget()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

std::size_t FakeController::Opens()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opens;
}

// With the lock held.
void FakeController::Answer(const std::string& line)
{
    // Recorded before the stall is looked at, so a stalled controller still shows what it was
    // sent.
    m_lines.push_back(line);
    m_changed.notify_all();
    if (m_stalled)
        return;
    std::string reply;
    if (line == "++ver")
        reply = m_version.empty() ? std::string() : m_version + "\r\n";
    if (line == "++read eoi") {
        if (m_unplugReplugMs >= 0) {
            const long replugMs = m_unplugReplugMs;
            // Cleared first, so one request gives one unplug.
            m_unplugReplugMs = -1;
            m_pty.Close();
            // Serve's guard holds this lock. It is let go for the sleep so that the test's calls
            // do not block, and taken again because the guard will release it.
            m_mutex.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(replugMs));
            m_mutex.lock();
            if (m_pty.Open().Ok())
                Relink();
            return;
        }
        // With nothing queued the reply stays empty and the host's read goes unanswered.
        if (!m_replies.empty()) {
            reply = m_replies.front();
            m_replies.pop_front();
        }
    }
    if (!reply.empty())
        m_pty.Write(reply, 1000);
}

void FakeController::Serve()
{
    bool open = false;
    Clock::time_point awake;
    bool restarting = false;
    std::string line;
    char buffer[4096];
    for (;;) {
        std::size_t received = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
        }
        const bool nobody = m_pty.Read(buffer, sizeof buffer, kSliceMs, received).status == talvane_serial::SerialStatus::Gone;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Received bytes count as an open port too, for a host that wrote and closed within one
        // slice.
        const bool openNow = !nobody && (m_pty.PortOpen() || received > 0);
        if (openNow && !open) {
            ++m_opens;
            line.clear();
            restarting = m_restartMs > 0;
            awake = Clock::now() + std::chrono::milliseconds(m_restartMs);
        }
        open = openNow;
        if (restarting) {
            // Skipping the rest of the turn is what loses the bytes received during the restart.
            if (Clock::now() < awake)
                continue;
            restarting = false;
            m_pty.Write(m_noise, 1000);
            continue;
        }
        for (std::size_t i = 0; i < received; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            std::string done;
            done.swap(line);
            Answer(done);
        }
    }
}

}  // namespace talvane_test
