#pragma once
// A USB-serial GPIB controller as a test needs one: the controller's end of
// a pseudo-terminal, whose port a symbolic link names (the link follows the
// port when the controller is unplugged and plugged in again). It keeps
// every line the host sends while its port is open, answers "++ver" with its
// version line and each "++read eoi" with the next queued reply, and plays
// the bad days on demand: a restart at open that loses the bytes of its
// first milliseconds and then sends start-up noise, a stall, an unplug in
// the middle of a read. Its thread serves until the object is destroyed.

#include <serial/PseudoTerminal.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talvane_test {

class FakeController {
public:
    // version: its answer to ++ver, CR LF ended; empty: it never answers.
    FakeController(const std::string& version, const std::string& link);
    ~FakeController();
    FakeController(const FakeController&) = delete;
    FakeController& operator=(const FakeController&) = delete;

    bool Serving() const { return m_serving; }
    const std::string& Link() const { return m_link; }
    std::string Port();

    // The next reply to "++read eoi", sent as it is.
    void Queue(const std::string& reply);
    // At each open the board restarts: the host's bytes of the first
    // milliseconds are lost, then noise is sent.
    void RestartAtOpen(long milliseconds, const std::string& noise);
    // Nothing is answered any more.
    void Stall();
    // At the next "++read eoi" the controller is unplugged (its port goes
    // away), and plugged in again as a new port at the link after
    // replugMs.
    void UnplugAtNextRead(long replugMs);

    // The lines the host sent while its port was open, without their '\n'.
    std::vector<std::string> Lines();
    // Waits up to 5 s for at least count lines.
    std::vector<std::string> Lines(std::size_t count);
    void Forget();
    // How often its port was opened.
    std::size_t Opens();

private:
    void Serve();
    void Answer(const std::string& line);
    bool Relink();

    std::string m_version;
    std::string m_link;
    talvane_serial::PseudoTerminal m_pty;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_replies;
    std::vector<std::string> m_lines;
    std::size_t m_opens = 0;
    long m_restartMs = 0;
    std::string m_noise;
    bool m_stalled = false;
    long m_unplugReplugMs = -1;  // -1: no unplug asked
    bool m_serving = false;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace talvane_test
