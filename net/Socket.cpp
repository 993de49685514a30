// TCP sockets on POSIX and on Winsock: non-blocking sockets, every wait on
// poll (WSAPoll on Windows, but select for the end of a connect, which WSAPoll
// does not report reliably on every Windows release).

#if defined(_WIN32)
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600  // WSAPoll
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "Socket.h"

#include <common/Deadline.h>

#include <cstdio>
#include <cstring>

using talvane_common::Deadline;

namespace talvane_net {
namespace {

#if defined(_WIN32)
using PollEntry = WSAPOLLFD;
constexpr short kReadable = POLLRDNORM;
constexpr short kWritable = POLLWRNORM;
constexpr int kSendFlags = 0;

int LastError() { return WSAGetLastError(); }
bool WouldBlock(int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS; }
bool Interrupted(int error) { return error == WSAEINTR; }
bool IsRefusal(int error) { return error == WSAECONNREFUSED; }
bool IsLoss(int error) { return error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAESHUTDOWN; }
int PollSockets(PollEntry* entries, std::size_t count, int timeoutMs)
{
    return WSAPoll(entries, static_cast<ULONG>(count), timeoutMs);
}

std::string ErrorText(int error)
{
    char text[256] = {0};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
    std::string words(text, length);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.'))
        words.pop_back();
    return words.empty() ? "Winsock error " + std::to_string(error) : words;
}

// Winsock is started once for the process and left running: a driver
// library may be called from static destructors of its host.
bool StartWinsock()
{
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

void CloseHandle(Socket::Handle handle) { closesocket(static_cast<SOCKET>(handle)); }
#else
using PollEntry = pollfd;
constexpr short kReadable = POLLIN;
constexpr short kWritable = POLLOUT;
#if defined(MSG_NOSIGNAL)
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;  // SO_NOSIGPIPE is set on the socket instead
#endif

int LastError() { return errno; }
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS; }
bool Interrupted(int error) { return error == EINTR; }
bool IsRefusal(int error) { return error == ECONNREFUSED; }
bool IsLoss(int error) { return error == ECONNRESET || error == EPIPE || error == ECONNABORTED || error == ENOTCONN; }
int PollSockets(PollEntry* entries, std::size_t count, int timeoutMs)
{
    return poll(entries, static_cast<nfds_t>(count), timeoutMs);
}
std::string ErrorText(int error) { return std::strerror(error); }
bool StartWinsock() { return true; }
void CloseHandle(Socket::Handle handle) { ::close(handle); }
#endif

SocketResult Outcome(SocketStatus status, std::string text)
{
    SocketResult result;
    result.status = status;
    result.text = std::move(text);
    return result;
}

// The outcome of a failed system call, in words: what was being done and the system's reason.
SocketResult SystemFailure(const std::string& doing, int error)
{
    SocketStatus status = SocketStatus::Failed;
    if (IsRefusal(error))
        status = SocketStatus::Refused;
    else if (IsLoss(error))
        status = SocketStatus::Closed;
    return Outcome(status, doing + ": " + ErrorText(error));
}

// Waits for the events on one socket: 1 when they came, 0 at the deadline, -1
// on a failure of the wait itself (its code in error).
int WaitFor(Socket::Handle handle, short events, const Deadline& deadline, int& error)
{
    for (;;) {
        PollEntry entry{};
#if defined(_WIN32)
        entry.fd = static_cast<SOCKET>(handle);
#else
        entry.fd = handle;
#endif
        entry.events = events;
        const int result = PollSockets(&entry, 1, deadline.LeftForPoll());
        if (result > 0)
            return 1;
        if (result == 0)
            return 0;
        error = LastError();
        if (!Interrupted(error))
            return -1;
    }
}

// Waits until the socket is readable: Ok, TimedOut, or the failure of the wait.
SocketResult AwaitReadable(const Socket& socket, const Deadline& deadline, const std::string& what)
{
    int error = 0;
    const int ready = WaitFor(socket.Native(), kReadable, deadline, error);
    if (ready < 0)
        return SystemFailure("cannot wait for " + what, error);
    if (ready == 0)
        return Outcome(SocketStatus::TimedOut, "no " + what + " within the time-out");
    return SocketResult::Success();
}

// Non-blocking, not inherited by programs the host starts, and no SIGPIPE.
bool Prepare(Socket::Handle handle, int& error)
{
#if defined(_WIN32)
    u_long nonBlocking = 1;
    if (ioctlsocket(static_cast<SOCKET>(handle), FIONBIO, &nonBlocking) != 0) {
        error = LastError();
        return false;
    }
    SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
#else
    const int flags = fcntl(handle, F_GETFL, 0);
    if (flags < 0 || fcntl(handle, F_SETFL, flags | O_NONBLOCK) < 0 || fcntl(handle, F_SETFD, FD_CLOEXEC) < 0) {
        error = LastError();
        return false;
    }
#if defined(SO_NOSIGPIPE)
    const int on = 1;
    setsockopt(handle, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
#endif
    return true;
}

// Small messages go at once: a command line and the read request after it
// are not held back for the acknowledgement of the first (Nagle).
void SendAtOnce(Socket::Handle handle)
{
    const int on = 1;
#if defined(_WIN32)
    setsockopt(static_cast<SOCKET>(handle), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
#else
    setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
#endif
}

SocketResult NewSocket(int family, int type, int protocol, Socket& socket)
{
    const Socket::Handle handle = static_cast<Socket::Handle>(::socket(family, type, protocol));
    if (handle == Socket::kNone)
        return SystemFailure("cannot make a socket", LastError());
    Socket made(handle);
    int error = 0;
    if (!Prepare(handle, error))
        return SystemFailure("cannot set the socket up", error);
    socket = std::move(made);
    return SocketResult::Success();
}

std::string Where(const std::string& host, unsigned short port)
{
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// The addresses of a host and port, or the resolver's reason.
struct Addresses {
    addrinfo* list = nullptr;
    ~Addresses()
    {
        if (list)
            freeaddrinfo(list);
    }
};

SocketResult Resolve(const std::string& host, unsigned short port, bool passive, Addresses& addresses)
{
    if (!StartWinsock())
        return Outcome(SocketStatus::Failed, "cannot start Winsock");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = passive ? AI_PASSIVE : 0;
    const std::string service = std::to_string(port);
    const int result = getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses.list);
    if (result != 0 || !addresses.list) {
#if defined(_WIN32)
        const std::string reason = ErrorText(result);
#else
        const std::string reason = gai_strerror(result);
#endif
        return Outcome(SocketStatus::Failed, "cannot resolve " + host + ": " + reason);
    }
    return SocketResult::Success();
}

// Connects one socket to one address within the deadline.
SocketResult ConnectOne(const Endpoint& endpoint, const Deadline& deadline, const std::string& where, Socket& socket)
{
    Socket attempt;
    SocketResult made = NewSocket(endpoint.family, endpoint.type, endpoint.protocol, attempt);
    if (!made.Ok())
        return made;
    const Socket::Handle handle = attempt.Native();
    const sockaddr* address = reinterpret_cast<const sockaddr*>(endpoint.address.data());
#if defined(_WIN32)
    if (connect(static_cast<SOCKET>(handle), address, static_cast<int>(endpoint.address.size())) == 0) {
#else
    if (connect(handle, address, static_cast<socklen_t>(endpoint.address.size())) == 0) {
#endif
        SendAtOnce(handle);
        socket = std::move(attempt);
        return SocketResult::Success();
    }
    int error = LastError();
    if (!WouldBlock(error))
        return SystemFailure("cannot connect to " + where, error);
#if defined(_WIN32)
    // select reports a failed connect in the exception set.
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(static_cast<SOCKET>(handle), &writable);
    FD_SET(static_cast<SOCKET>(handle), &failed);
    const int left = deadline.LeftForPoll();
    timeval wait{left / 1000, (left % 1000) * 1000};
    const int ready = select(0, nullptr, &writable, &failed, left < 0 ? nullptr : &wait);
    if (ready < 0)
        return SystemFailure("cannot wait for the connection to " + where, LastError());
    if (ready == 0)
        return Outcome(SocketStatus::TimedOut, "no connection to " + where + " within the time-out");
#else
    const int ready = WaitFor(handle, kWritable, deadline, error);
    if (ready < 0)
        return SystemFailure("cannot wait for the connection to " + where, error);
    if (ready == 0)
        return Outcome(SocketStatus::TimedOut, "no connection to " + where + " within the time-out");
#endif
    int outcome = 0;
    socklen_t length = sizeof outcome;
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&outcome), &length) != 0)
        return SystemFailure("cannot connect to " + where, LastError());
    if (outcome != 0)
        return SystemFailure("cannot connect to " + where, outcome);
    SendAtOnce(handle);
    socket = std::move(attempt);
    return SocketResult::Success();
}

bool AllDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

}  // namespace

#if defined(_WIN32)
const Socket::Handle Socket::kNone = static_cast<Socket::Handle>(INVALID_SOCKET);
#else
const Socket::Handle Socket::kNone = -1;
#endif

Socket::Socket(Socket&& other) noexcept : m_handle(other.m_handle) { other.m_handle = kNone; }

Socket& Socket::operator=(Socket&& other) noexcept
{
    if (this != &other) {
        Close();
        m_handle = other.m_handle;
        other.m_handle = kNone;
    }
    return *this;
}

void Socket::Shutdown()
{
    if (!IsOpen())
        return;
#if defined(_WIN32)
    shutdown(static_cast<SOCKET>(m_handle), SD_BOTH);
#else
    shutdown(m_handle, SHUT_RDWR);
#endif
}

void Socket::Close()
{
    if (!IsOpen())
        return;
    CloseHandle(m_handle);
    m_handle = kNone;
}

bool SplitHostPort(const std::string& text, std::string& host, unsigned short& port, std::string& why)
{
    std::string name = text;
    std::string number;
    bool hasPort = false;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        const std::string rest = close == std::string::npos ? std::string() : text.substr(close + 1);
        if (close == std::string::npos || (!rest.empty() && rest[0] != ':')) {
            why = "\"" + text + "\" is no [address]:port";
            return false;
        }
        name = text.substr(1, close - 1);
        hasPort = !rest.empty();
        if (hasPort)
            number = rest.substr(1);
    } else {
        const std::size_t colon = text.find(':');
        // One colon separates the port; more are a bare IPv6 address.
        if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
            hasPort = true;
            name = text.substr(0, colon);
            number = text.substr(colon + 1);
        }
    }
    if (name.empty()) {
        why = "\"" + text + "\" names no host";
        return false;
    }
    unsigned long value = port;
    if (hasPort) {
        value = 0;
        for (char c : number) {
            if (c < '0' || c > '9' || value > 65535)
                break;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (!AllDigits(number) || value < 1 || value > 65535) {
            why = "\"" + number + "\" in \"" + text + "\" is no TCP port (1 to 65535)";
            return false;
        }
    }
    host = name;
    port = static_cast<unsigned short>(value);
    return true;
}

SocketResult LookUp(const std::string& host, unsigned short port, std::vector<Endpoint>& endpoints)
{
    endpoints.clear();
    Addresses addresses;
    const SocketResult result = Resolve(host, port, false, addresses);
    if (!result.Ok())
        return result;
    for (const addrinfo* address = addresses.list; address; address = address->ai_next) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(address->ai_addr);
        endpoints.push_back(Endpoint{address->ai_family, address->ai_socktype, address->ai_protocol,
                                     std::vector<unsigned char>(bytes, bytes + address->ai_addrlen)});
    }
    return result;
}

Endpoint AtPort(const Endpoint& endpoint, unsigned short port)
{
    Endpoint moved = endpoint;
    if (moved.family == AF_INET && moved.address.size() >= sizeof(sockaddr_in)) {
        sockaddr_in address{};
        std::memcpy(&address, moved.address.data(), sizeof address);
        address.sin_port = htons(port);
        std::memcpy(moved.address.data(), &address, sizeof address);
    } else if (moved.family == AF_INET6 && moved.address.size() >= sizeof(sockaddr_in6)) {
        sockaddr_in6 address{};
        std::memcpy(&address, moved.address.data(), sizeof address);
        address.sin6_port = htons(port);
        std::memcpy(moved.address.data(), &address, sizeof address);
    }
    return moved;
}

SocketResult ConnectTo(const std::vector<Endpoint>& endpoints, const std::string& host, unsigned short port,
                       long timeoutMs, Socket& socket)
{
    const Deadline deadline(timeoutMs);
    const std::string where = Where(host, port);
    SocketResult result = Outcome(SocketStatus::Failed, "no address of " + where + " to connect to");
    for (const Endpoint& endpoint : endpoints) {
        result = ConnectOne(endpoint, deadline, where, socket);
        if (result.Ok() || result.status == SocketStatus::TimedOut)
            return result;
    }
    return result;
}

SocketResult Listen(const std::string& host, unsigned short port, Socket& listener)
{
    Addresses addresses;
    SocketResult result = Resolve(host, port, true, addresses);
    if (!result.Ok())
        return result;
    const std::string where = Where(host, port);
    for (const addrinfo* address = addresses.list; address; address = address->ai_next) {
        Socket attempt;
        result = NewSocket(address->ai_family, address->ai_socktype, address->ai_protocol, attempt);
        if (!result.Ok())
            continue;
#if defined(_WIN32)
        const SOCKET handle = static_cast<SOCKET>(attempt.Native());
        const int length = static_cast<int>(address->ai_addrlen);
#else
        // A server started again at once may take its port back from the
        // connections of its last run that are still closing.
        const int handle = attempt.Native();
        const int on = 1;
        setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const socklen_t length = address->ai_addrlen;
#endif
        if (bind(handle, address->ai_addr, length) != 0) {
            result = SystemFailure("cannot listen on " + where, LastError());
            continue;
        }
        if (listen(handle, SOMAXCONN) != 0) {
            result = SystemFailure("cannot listen on " + where, LastError());
            continue;
        }
        listener = std::move(attempt);
        return SocketResult::Success();
    }
    return result;
}

unsigned short LocalPort(const Socket& socket)
{
    if (!socket.IsOpen())
        return 0;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
#if defined(_WIN32)
    if (getsockname(static_cast<SOCKET>(socket.Native()), reinterpret_cast<sockaddr*>(&address), &length) != 0)
#else
    if (getsockname(socket.Native(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
#endif
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0;
}

SocketResult Accept(const Socket& listener, long timeoutMs, Socket& accepted)
{
    const Deadline deadline(timeoutMs);
    for (;;) {
        const SocketResult waited = AwaitReadable(listener, deadline, "a connection");
        if (!waited.Ok())
            return waited;
        int error = 0;
#if defined(_WIN32)
        const Socket::Handle handle = static_cast<Socket::Handle>(accept(static_cast<SOCKET>(listener.Native()), nullptr, nullptr));
#else
        const Socket::Handle handle = accept(listener.Native(), nullptr, nullptr);
#endif
        if (handle == Socket::kNone) {
            error = LastError();
            // Gone again before we took it, or a signal: wait for the next one.
            if (WouldBlock(error) || Interrupted(error) || IsLoss(error))
                continue;
            return SystemFailure("cannot accept a connection", error);
        }
        Socket taken(handle);
        if (!Prepare(handle, error))
            return SystemFailure("cannot set the connection up", error);
        SendAtOnce(handle);
        accepted = std::move(taken);
        return SocketResult::Success();
    }
}

SocketResult SendAll(const Socket& socket, const void* bytes, std::size_t count, long timeoutMs)
{
    std::size_t sent = 0;
    return SendAll(socket, bytes, count, timeoutMs, sent);
}

SocketResult SendAll(const Socket& socket, const void* bytes, std::size_t count, long timeoutMs, std::size_t& sent)
{
    sent = 0;
    if (!socket.IsOpen())
        return Outcome(SocketStatus::Closed, "the connection is closed");
    const Deadline deadline(timeoutMs);
    const char* next = static_cast<const char*>(bytes);
    std::size_t left = count;
    while (left > 0) {
#if defined(_WIN32)
        const int chunk = left > 0x10000000 ? 0x10000000 : static_cast<int>(left);
        const int went = send(static_cast<SOCKET>(socket.Native()), next, chunk, kSendFlags);
#else
        const ssize_t went = send(socket.Native(), next, left, kSendFlags);
#endif
        if (went > 0) {
            next += went;
            left -= static_cast<std::size_t>(went);
            sent += static_cast<std::size_t>(went);
            continue;
        }
        int error = LastError();
        if (Interrupted(error))
            continue;
        if (!WouldBlock(error))
            return SystemFailure("cannot send", error);
        const int ready = WaitFor(socket.Native(), kWritable, deadline, error);
        if (ready < 0)
            return SystemFailure("cannot wait to send", error);
        if (ready == 0)
            return Outcome(SocketStatus::TimedOut, "the peer took no more bytes within the time-out");
    }
    return SocketResult::Success();
}

SocketResult SendAll(const Socket& socket, const std::string& bytes, long timeoutMs)
{
    return SendAll(socket, bytes.data(), bytes.size(), timeoutMs);
}

SocketResult Receive(const Socket& socket, void* buffer, std::size_t room, long timeoutMs, std::size_t& received)
{
    received = 0;
    if (!socket.IsOpen())
        return Outcome(SocketStatus::Closed, "the connection is closed");
    if (room == 0)
        return SocketResult::Success();
    const Deadline deadline(timeoutMs);
    for (;;) {
        const SocketResult waited = AwaitReadable(socket, deadline, "bytes");
        if (!waited.Ok())
            return waited;
        int error = 0;
#if defined(_WIN32)
        const int chunk = room > 0x10000000 ? 0x10000000 : static_cast<int>(room);
        const int got = recv(static_cast<SOCKET>(socket.Native()), static_cast<char*>(buffer), chunk, 0);
#else
        const ssize_t got = recv(socket.Native(), buffer, room, 0);
#endif
        if (got > 0) {
            received = static_cast<std::size_t>(got);
            return SocketResult::Success();
        }
        if (got == 0)
            return Outcome(SocketStatus::Closed, "the peer closed the connection");
        error = LastError();
        if (WouldBlock(error) || Interrupted(error))
            continue;
        return SystemFailure("cannot receive", error);
    }
}

SocketResult WaitReadable(const std::vector<const Socket*>& sockets, long timeoutMs, std::vector<std::size_t>& ready)
{
    ready.clear();
    std::vector<PollEntry> entries(sockets.size());
    for (std::size_t i = 0; i < sockets.size(); ++i) {
#if defined(_WIN32)
        entries[i].fd = static_cast<SOCKET>(sockets[i]->Native());
#else
        entries[i].fd = sockets[i]->Native();
#endif
        entries[i].events = kReadable;
    }
    const Deadline deadline(timeoutMs);
    for (;;) {
        const int result = PollSockets(entries.data(), entries.size(), deadline.LeftForPoll());
        if (result == 0)
            return Outcome(SocketStatus::TimedOut, "nothing to read within the time-out");
        if (result > 0)
            break;
        const int error = LastError();
        if (!Interrupted(error))
            return SystemFailure("cannot wait for the sockets", error);
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].revents & (kReadable | POLLHUP | POLLERR))
            ready.push_back(i);
    return SocketResult::Success();
}

bool PeerHasClosed(const Socket& socket)
{
    if (!socket.IsOpen())
        return true;
    int error = 0;
    const Deadline now(0);
    const int ready = WaitFor(socket.Native(), kReadable, now, error);
    if (ready == 0)
        return false;
    if (ready < 0)
        return true;
    char byte = 0;
#if defined(_WIN32)
    const int got = recv(static_cast<SOCKET>(socket.Native()), &byte, 1, MSG_PEEK);
#else
    const ssize_t got = recv(socket.Native(), &byte, 1, MSG_PEEK);
#endif
    if (got > 0)
        return false;
    if (got == 0)
        return true;
    error = LastError();
    return !(WouldBlock(error) || Interrupted(error));
}

}  // namespace talvane_net
