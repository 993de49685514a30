// The handset's test interface over TCP, and the host's clock.

#include "RemoteHandset.h"

#include <net/HostPort.h>
#include <net/Resolver.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace talvane_cli {
namespace {

constexpr long kConnectMs = 5000;
constexpr long kAnswerMs = 5000;
// Checked before each read, not after: an unended answer of 255 bytes still allows another read of
// up to 256, so the text can reach 511.
constexpr std::size_t kMostAnswer = 256;

}  // namespace

bool RemoteHandset::Connect(const std::string& hostPort, std::string& error)
{
    std::string host;
    unsigned short port = 0;
    std::string why;
    // Port 0 is refused even if the split succeeds; with no reason given, the message falls back
    // to the expected form.
    if (!talvane_net::SplitHostPort(hostPort, host, port, why) || port == 0) {
        error = "--handset " + hostPort + ": " + (why.empty() ? "HOST:PORT with a port" : why);
        return false;
    }
    const talvane_net::SocketResult connected = talvane_net::Connect(host, port, kConnectMs, m_socket);
    if (!connected.Ok()) {
        error = "cannot reach the handset's test interface at " + hostPort + ": " + connected.text;
        return false;
    }
    m_where = hostPort;
    return true;
}

void RemoteHandset::Level(long powerControlLevel)
{
    // Without a connection the level is dropped silently, with no message on standard error.
    if (!m_socket.IsOpen())
        return;
    const std::string request = "PCL " + std::to_string(powerControlLevel) + "\n";
    talvane_net::SocketResult result = talvane_net::SendAll(m_socket, request, kAnswerMs);
    std::string answer;
    // One deadline covers all the reads, so an answer trickling in cannot extend the wait: after
    // 1200 ms the next read gets at most 3800. The send before it has its own 5 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
    while (result.Ok() && answer.find('\n') == std::string::npos && answer.size() < kMostAnswer) {
        const long left = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        char buffer[kMostAnswer];
        std::size_t received = 0;
        result = talvane_net::Receive(m_socket, buffer, sizeof buffer, left > 0 ? left : 0, received);
        answer.append(buffer, received);
    }
    // The line end is part of the match, so "OKAY" or an "OK" cut off before its line feed counts
    // as refused.
    if (answer.compare(0, 3, "OK\n") != 0 && answer.compare(0, 4, "OK\r\n") != 0)
        std::cerr << "talvane: the handset at " << m_where << " did not take PCL " << powerControlLevel << " ("
                  << (result.Ok() ? answer.substr(0, answer.find_first_of("\r\n")) : result.text) << ")\n";
}

unsigned long long HostNow()
{
    // Set once, on the first call, so later results count from there and changes to the wall clock
    // do not disturb them.
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return static_cast<unsigned long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

void HostPass(unsigned long milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace talvane_cli
