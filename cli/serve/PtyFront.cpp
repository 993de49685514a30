// talvane serve as a USB-serial GPIB controller on a pseudo-terminal.

#include "PtyFront.h"

#include "AdapterSession.h"
#include "Framing.h"
#include "Server.h"
#include "StopSignal.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace talvane_cli {
namespace {

using Clock = std::chrono::steady_clock;
using talvane_serial::SerialStatus;

constexpr long kSliceMs = 100;  // how long a wait goes before the stop flag is looked at
constexpr long kSendMs = 10000;  // a port whose user takes no bytes for this long loses them
constexpr auto kRebootTime = std::chrono::seconds(2);
constexpr auto kReplugTime = std::chrono::seconds(1);
// What the open-hardware board sends as it starts: no version line.
const char kStartUpNoise[] = "\xff\x00\xfe\r\n";

void Log(const std::string& text)
{
    std::fprintf(stderr, "talvane serve: %s\n", text.c_str());
    std::fflush(stderr);
}

// Sends the bytes in slices of the wait, so that a port whose user takes
// none holds no stop up; gives up after kSendMs.
void Send(const talvane_serial::PseudoTerminal& pty, const char* bytes, std::size_t count)
{
    const auto until = Clock::now() + std::chrono::milliseconds(kSendMs);
    std::size_t done = 0;
    while (done < count && !StopAsked() && Clock::now() < until) {
        std::size_t sent = 0;
        const talvane_serial::SerialResult result = pty.Write(bytes + done, count - done, kSliceMs, sent);
        done += sent;
        if (!result.Ok() && result.status != SerialStatus::TimedOut)
            return;
    }
}

// Waits, a slice at a time, until the time or a stop.
void WaitUntil(Clock::time_point until)
{
    while (!StopAsked() && Clock::now() < until)
        std::this_thread::sleep_for(std::min<Clock::duration>(until - Clock::now(), std::chrono::milliseconds(kSliceMs)));
}

// --noise N: one byte in N lost or flipped in one bit, the same for a seed.
class LineNoise {
public:
    LineNoise(unsigned oneIn, unsigned seed) : m_oneIn(oneIn), m_random(seed) {}

    std::string Through(const char* bytes, std::size_t count)
    {
        std::string out(bytes, count);
        if (m_oneIn == 0)
            return out;
        std::string noisy;
        noisy.reserve(count);
        for (char c : out) {
            if (m_random() % m_oneIn != 0) {
                noisy += c;
                continue;
            }
            if (m_random() % 2 == 0)
                continue;  // lost
            noisy += static_cast<char>(c ^ static_cast<char>(1u << (m_random() % 8)));
        }
        return noisy;
    }

private:
    unsigned m_oneIn;
    std::mt19937 m_random;
};

}  // namespace

PtyFront::~PtyFront()
{
    if (!m_options.link.empty())
        ::unlink(m_options.link.c_str());
}

bool PtyFront::Link(std::string& error) const
{
    if (m_options.link.empty())
        return true;
    struct stat there {};
    if (::lstat(m_options.link.c_str(), &there) == 0 && !S_ISLNK(there.st_mode)) {
        error = "--pty-link " + m_options.link + " is there already and is no symbolic link";
        return false;
    }
    const std::string fresh = m_options.link + ".new";
    ::unlink(fresh.c_str());
    if (::symlink(m_pty.PortName().c_str(), fresh.c_str()) != 0 || ::rename(fresh.c_str(), m_options.link.c_str()) != 0) {
        error = "cannot link " + m_options.link + " to " + m_pty.PortName() + ": " + std::strerror(errno);
        ::unlink(fresh.c_str());
        return false;
    }
    return true;
}

bool PtyFront::Listen(const FrontAddress&, std::string& error)
{
    const talvane_serial::SerialResult opened = m_pty.Open();
    if (!opened.Ok()) {
        error = opened.text;
        return false;
    }
    return Link(error);
}

std::vector<std::string> PtyFront::Listening(const std::string&) const { return {PortLine(m_pty.PortName())}; }

void PtyFront::Run(Server& server, const talvane_net::Socket* handset)
{
    std::thread handsetThread;
    if (handset)
        handsetThread = std::thread([&server, handset] { server.Run(*handset, HandsetProtocol(), nullptr); });
    Serve();
    if (handsetThread.joinable())
        handsetThread.join();
    else
        Log("stopped");
}

void PtyFront::Serve()
{
    const talvane_common::ControllerRow* controller = m_options.dialect;
    // A noise of its own each way, so that what each direction loses or
    // flips is the same for a seed however the host's writes and the answers
    // interleave.
    LineNoise fromHost(m_options.noise, m_options.seed);
    LineNoise toHost(m_options.noise, m_options.seed ^ 0x9e3779b9u);
    std::unique_ptr<AdapterSession> session;
    LineFramer framer(Framing::Adapter);
    bool portOpen = false;
    bool booting = false;
    Clock::time_point bootedAt;
    unsigned long lines = 0;
    unsigned memoryWrites = 0;
    std::vector<char> buffer(4096);
    std::vector<std::string> framed;
    while (!StopAsked()) {
        std::size_t received = 0;
        const talvane_serial::SerialResult got = m_pty.Read(buffer.data(), buffer.size(), kSliceMs, received);
        if (got.status == SerialStatus::Failed) {
            Log(got.text);
            break;
        }
        const bool openNow = got.status != SerialStatus::Gone && (m_pty.PortOpen() || received > 0);
        if (openNow && !portOpen) {
            // The port has just been opened: a board that resets on open
            // starts again with its defaults; the commercial controller keeps
            // its settings while it has power.
            if (!session || controller->resetsOnOpen || m_options.rebootOnOpen)
                session = std::make_unique<AdapterSession>(m_context.port, m_context.address, controller);
            framer = LineFramer(Framing::Adapter);
            booting = m_options.rebootOnOpen;
            bootedAt = Clock::now() + kRebootTime;
        }
        portOpen = openNow;
        if (booting) {
            if (Clock::now() < bootedAt)
                continue;  // its bytes are lost while the board starts
            booting = false;
            if (controller->resetsOnOpen)
                Send(m_pty, kStartUpNoise, sizeof kStartUpNoise - 1);
            continue;
        }
        if (received == 0)
            continue;
        const std::string bytes = fromHost.Through(buffer.data(), received);
        framed.clear();
        if (!framer.Feed(bytes.data(), bytes.size(), framed)) {
            Log("a line longer than " + std::to_string(LineFramer::kMostLine) + " bytes dropped");
            framer = LineFramer(Framing::Adapter);
        }
        for (const std::string& line : framed) {
            if (StopAsked())
                break;
            ++lines;
            if (m_options.stallAfter && lines > m_options.stallAfter)
                continue;  // it answers nothing any more
            const Answer answer = session->Line(line);
            if (session->MemoryWrites() != memoryWrites) {
                memoryWrites = session->MemoryWrites();
                Log("the controller's memory written (" + std::to_string(memoryWrites) + " times)");
            }
            if (!answer.bytes.empty()) {
                const std::string sent = toHost.Through(answer.bytes.data(), answer.bytes.size());
                Send(m_pty, sent.data(), sent.size());
            }
            if (answer.busyMs)
                WaitUntil(Clock::now() + std::chrono::milliseconds(answer.busyMs));
            if (m_options.unplugAfter && lines == m_options.unplugAfter) {
                // Unplugged: its user sees the port go away; plugged in again
                // a second later, as a new port at the link.
                m_pty.Close();
                Log("unplugged after " + std::to_string(lines) + " lines");
                WaitUntil(Clock::now() + kReplugTime);
                std::string error;
                const talvane_serial::SerialResult opened = m_pty.Open();
                if (!opened.Ok() || !Link(error)) {
                    Log(opened.Ok() ? error : opened.text);
                    return;
                }
                std::printf("talvane serve: %s\n", PortLine(m_pty.PortName()).c_str());
                std::fflush(stdout);
                portOpen = false;
                break;
            }
        }
    }
}

}  // namespace talvane_cli
