// POSIX sockets and Winsock behind one set of calls: every wait on poll
// (WSAPoll on Windows, but select for the end of a connect, which WSAPoll
// does not report reliably on every Windows release).

#if defined(_WIN32)
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
// The macro must stand before the Windows headers, which declare WSAPoll only from 0x0600 on. A
// higher value set by the build, such as 0x0601, is left alone.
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

#include "SocketSystem.h"

#include <cstring>

namespace talvane_net {

using talvane_common::Deadline;

namespace socket_system {
namespace {

#if defined(_WIN32)
using PollEntry = WSAPOLLFD;
using Native = SOCKET;
using AddressLength = int;
using Length = int;  // of a send or receive
constexpr short kReadable = POLLRDNORM;
constexpr short kWritable = POLLWRNORM;
constexpr int kSendFlags = 0;
// One call moves at most this much: Winsock counts in int.
constexpr std::size_t kMostPerCall = 0x10000000;

bool IsRefusal(int error) { return error == WSAECONNREFUSED; }
int Poll(PollEntry* entries, std::size_t count, int timeoutMs)
{
    return WSAPoll(entries, static_cast<ULONG>(count), timeoutMs);
}

// FormatMessageA ends its sentences with a full stop and a line break. These are stripped so that
// the words can end a longer message, and a code the system has no text for comes out as, say,
// "Winsock error 12345".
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
// On Winsock getaddrinfo returns ordinary Winsock codes, so the same text serves; the POSIX branch
// needs gai_strerror, because its look-up codes are a numbering apart from errno.
std::string LookUpErrorText(int error) { return ErrorText(error); }

// Winsock is started once for the process and left running: a driver
// library may be called from static destructors of its host.
bool Start()
{
    // A function-local static is initialised once even when several threads arrive together; the
    // others wait for it. A failed start is remembered too, so later calls return false without
    // trying again.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

bool SetUp(Native handle, int& error)
{
    // FIONBIO takes a nonzero value as "non-blocking". Without it a send to a full buffer would
    // block inside the call, where no deadline reaches it.
    u_long nonBlocking = 1;
    if (ioctlsocket(handle, FIONBIO, &nonBlocking) != 0) {
        error = LastError();
        return false;
    }
    SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
    return true;
}

void ReuseAddress(Native) {}  // SO_REUSEADDR on Windows lets a second server take a port in use
#else
using PollEntry = pollfd;
using Native = int;
using AddressLength = socklen_t;
using Length = std::size_t;
constexpr short kReadable = POLLIN;
constexpr short kWritable = POLLOUT;
#if defined(MSG_NOSIGNAL)
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;  // SO_NOSIGPIPE is set on the socket instead
#endif
// Half the range of size_t is the largest count whose result still fits the signed return of send
// and recv.
constexpr std::size_t kMostPerCall = static_cast<std::size_t>(-1) / 2;

bool IsRefusal(int error) { return error == ECONNREFUSED; }
int Poll(PollEntry* entries, std::size_t count, int timeoutMs)
{
    return poll(entries, static_cast<nfds_t>(count), timeoutMs);
}
std::string ErrorText(int error) { return std::strerror(error); }
std::string LookUpErrorText(int error) { return gai_strerror(error); }
bool Start() { return true; }

bool SetUp(Native handle, int& error)
{
    // The present flags are read first so that O_NONBLOCK is added to them, not put in their
    // place. The chain stops at the first call that fails, so errno still belongs to that call
    // when it is read.
    const int flags = fcntl(handle, F_GETFL, 0);
    if (flags < 0 || fcntl(handle, F_SETFL, flags | O_NONBLOCK) < 0 || fcntl(handle, F_SETFD, FD_CLOEXEC) < 0) {
        error = LastError();
        return false;
    }
#if defined(SO_NOSIGPIPE)
    const int on = 1;
    setsockopt(handle, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    return true;
}

void ReuseAddress(Native handle)
{
    const int on = 1;
    setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}
#endif

Native ToNative(Handle handle) { return static_cast<Native>(handle); }
Handle FromNative(Native handle) { return static_cast<Handle>(handle); }

// Polls until an entry is ready (1), the deadline (0) or a failure of the
// poll itself (-1, its code in error); signals are polled through.
int PollUntil(PollEntry* entries, std::size_t count, const Deadline& deadline, int& error)
{
    for (;;) {
        // The time left is asked afresh on each turn, so signals cannot stretch the wait: with
        // 1000 ms allowed and a signal after 300, the next poll gets about 700. A negative value
        // means no limit.
        const int result = Poll(entries, count, deadline.LeftForPoll());
        if (result >= 0)
            return result > 0 ? 1 : 0;
        error = LastError();
        if (!Interrupted(error))
            return -1;
    }
}

// The addresses of one look-up, freed with the look-up.
struct Addresses {
    addrinfo* list = nullptr;
    ~Addresses()
    {
        if (list)
            freeaddrinfo(list);
    }
};

}  // namespace

#if defined(_WIN32)
int LastError() { return WSAGetLastError(); }
// Covers a connect under way as well as a full or empty buffer, since StartConnect sorts its error
// with this same test.
bool WouldBlock(int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS; }
bool Interrupted(int error) { return error == WSAEINTR; }
bool IsLoss(int error) { return error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAESHUTDOWN; }
void Close(Handle handle) { closesocket(ToNative(handle)); }
void Shutdown(Handle handle) { shutdown(ToNative(handle), SD_BOTH); }

int AwaitConnect(Handle handle, const Deadline& deadline, int& error)
{
    // select reports a failed connect in the exception set.
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(ToNative(handle), &writable);
    FD_SET(ToNative(handle), &failed);
    // The milliseconds are split into seconds and microseconds: 2500 becomes 2 s and 500000 us. A
    // negative value passes a null pointer instead, which makes select wait without limit.
    const int left = deadline.LeftForPoll();
    timeval wait{left / 1000, (left % 1000) * 1000};
    const int ready = select(0, nullptr, &writable, &failed, left < 0 ? nullptr : &wait);
    if (ready < 0) {
        error = LastError();
        return -1;
    }
    // 1 says only that the connect has ended, well or badly, as either set may have woken select;
    // Connected tells which.
    return ready == 0 ? 0 : 1;
}
#else
int LastError() { return errno; }
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS; }
bool Interrupted(int error) { return error == EINTR; }
bool IsLoss(int error) { return error == ECONNRESET || error == EPIPE || error == ECONNABORTED || error == ENOTCONN; }
void Close(Handle handle) { ::close(ToNative(handle)); }
void Shutdown(Handle handle) { shutdown(ToNative(handle), SHUT_RDWR); }

int AwaitConnect(Handle handle, const Deadline& deadline, int& error)
{
    // poll reports a connect that has ended as writable, or as an error or hang-up, and all of
    // these give 1. Whether it succeeded is still for Connected to say.
    return AwaitReady(handle, true, deadline, error);
}
#endif

SocketResult Failure(const std::string& doing, int error)
{
    SocketStatus status = SocketStatus::Failed;
    // Refusal and loss are the two kinds a caller can tell apart by status; every other code stays
    // Failed and is told only in the text, as in "cannot send: " and the system's reason.
    if (IsRefusal(error))
        status = SocketStatus::Refused;
    else if (IsLoss(error))
        status = SocketStatus::Closed;
    return SocketResult{status, doing + ": " + ErrorText(error)};
}

SocketResult Resolve(const std::string& host, unsigned short port, bool passive, std::vector<Endpoint>& endpoints)
{
    endpoints.clear();
    if (!Start())
        return SocketResult{SocketStatus::Failed, "cannot start Winsock"};
    addrinfo hints{};
    // Both IPv4 and IPv6 addresses are wanted, while the stream type and TCP keep the resolver
    // from listing each address once per socket type.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = passive ? AI_PASSIVE : 0;
    const std::string service = std::to_string(port);
    Addresses addresses;
    // The service is given as a decimal number, so the port comes back already filled into each
    // address in network order.
    const int result = getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses.list);
    if (result != 0 || !addresses.list)
        return SocketResult{SocketStatus::Failed, "cannot resolve " + host + ": " + LookUpErrorText(result)};
    for (const addrinfo* address = addresses.list; address; address = address->ai_next) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(address->ai_addr);
        // The address bytes are copied because the resolver's list is freed when this function
        // returns. The resolver's order is kept.
        endpoints.push_back(Endpoint{address->ai_family, address->ai_socktype, address->ai_protocol,
                                     std::vector<unsigned char>(bytes, bytes + address->ai_addrlen)});
    }
    return SocketResult::Success();
}

// Rewrites only the port and leaves the host part as it was. An endpoint of another family, or one
// too short for its structure, is left unchanged without a word.
void ChangePort(Endpoint& endpoint, unsigned short port)
{
    if (endpoint.family == AF_INET && endpoint.address.size() >= sizeof(sockaddr_in)) {
        sockaddr_in address{};
        // The bytes go through a local structure because a byte vector is not a sockaddr_in, and
        // reading it through a cast pointer would break the aliasing rules. htons puts the port in
        // network order: 111 (0x006F) is stored as the bytes 00 6F.
        std::memcpy(&address, endpoint.address.data(), sizeof address);
        address.sin_port = htons(port);
        std::memcpy(endpoint.address.data(), &address, sizeof address);
    } else if (endpoint.family == AF_INET6 && endpoint.address.size() >= sizeof(sockaddr_in6)) {
        sockaddr_in6 address{};
        std::memcpy(&address, endpoint.address.data(), sizeof address);
        address.sin6_port = htons(port);
        std::memcpy(endpoint.address.data(), &address, sizeof address);
    }
}

SocketResult Open(int family, int type, int protocol, Socket& socket)
{
    if (!Start())
        return SocketResult{SocketStatus::Failed, "cannot start Winsock"};
    const Handle handle = FromNative(::socket(family, type, protocol));
    if (handle == Socket::kNone)
        return Failure("cannot make a socket", LastError());
    // The handle has an owner before anything else can fail, so a failed SetUp closes it on
    // return. The caller's socket is replaced only once the new one is ready.
    Socket made(handle);
    int error = 0;
    if (!SetUp(ToNative(handle), error))
        return Failure("cannot set the socket up", error);
    socket = std::move(made);
    return SocketResult::Success();
}

// Small messages go at once: a command line and the read request after it
// are not held back for the acknowledgement of the first (Nagle).
void SendAtOnce(Handle handle)
{
    const int on = 1;
    // The result is not looked at: without the option the connection still works, only with small
    // messages possibly delayed. The cast is for Winsock, which takes the value as a char pointer.
    setsockopt(ToNative(handle), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

// On a non-blocking socket connect usually returns at once with an error that means "under way",
// which becomes 1 here. The caller then goes on with AwaitConnect and Connected, in that order.
int StartConnect(Handle handle, const Endpoint& endpoint, int& error)
{
    const sockaddr* address = reinterpret_cast<const sockaddr*>(endpoint.address.data());
    if (connect(ToNative(handle), address, static_cast<AddressLength>(endpoint.address.size())) == 0)
        return 0;
    error = LastError();
    return WouldBlock(error) ? 1 : -1;
}

bool Connected(Handle handle, int& error)
{
    int outcome = 0;
    socklen_t length = sizeof outcome;
    // SO_ERROR holds the outcome of the ended connect, 0 when it was made. Reading it also clears
    // it, so a second call would no longer see the failure.
    if (getsockopt(ToNative(handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&outcome), &length) != 0) {
        error = LastError();
        return false;
    }
    error = outcome;
    return outcome == 0;
}

bool BindAndListen(Handle handle, const Endpoint& endpoint, int& error)
{
    // The option has to be set before bind, which is the call that checks whether the port is
    // taken.
    ReuseAddress(ToNative(handle));
    const sockaddr* address = reinterpret_cast<const sockaddr*>(endpoint.address.data());
    if (bind(ToNative(handle), address, static_cast<AddressLength>(endpoint.address.size())) != 0 ||
        listen(ToNative(handle), SOMAXCONN) != 0) {
        error = LastError();
        return false;
    }
    return true;
}

unsigned short BoundPort(Handle handle)
{
    // sockaddr_storage is large enough for either family, and the family then says which structure
    // to read the port from. This is how a port the system picked for a bind to port 0 becomes
    // known.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(ToNative(handle), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0;
}

SocketResult AcceptOne(Handle listener, Socket& accepted)
{
    const Handle handle = FromNative(accept(ToNative(listener), nullptr, nullptr));
    if (handle == Socket::kNone) {
        const int error = LastError();
        // A connection can vanish between the wait and this call. That is reported as Ok with
        // accepted untouched, so the caller must pass in a closed socket and test IsOpen
        // afterwards.
        if (WouldBlock(error) || Interrupted(error) || IsLoss(error))
            return SocketResult::Success();
        return Failure("cannot accept a connection", error);
    }
    Socket taken(handle);
    int error = 0;
    if (!SetUp(ToNative(handle), error))
        return Failure("cannot set the connection up", error);
    // An accepted socket is set up here in its own right, since what it inherits from the listener
    // differs between systems.
    SendAtOnce(handle);
    accepted = std::move(taken);
    return SocketResult::Success();
}

long SendSome(Handle handle, const void* bytes, std::size_t count, int& error)
{
    // A larger count is cut, not refused: the return value says how much went, and the caller
    // sends the rest with further calls.
    const std::size_t chunk = count > kMostPerCall ? kMostPerCall : count;
    const auto went = send(ToNative(handle), static_cast<const char*>(bytes), static_cast<Length>(chunk), kSendFlags);
    if (went < 0)
        error = LastError();
    return static_cast<long>(went);
}

long ReceiveSome(Handle handle, void* buffer, std::size_t room, bool peek, int& error)
{
    const std::size_t chunk = room > kMostPerCall ? kMostPerCall : room;
    // With peek the bytes stay in the system's buffer, so a later receive still gets them.
    const int flags = peek ? MSG_PEEK : 0;
    const auto got = recv(ToNative(handle), static_cast<char*>(buffer), static_cast<Length>(chunk), flags);
    if (got < 0)
        error = LastError();
    return static_cast<long>(got);
}

int AwaitReady(Handle handle, bool writable, const Deadline& deadline, int& error)
{
    PollEntry entry{};
    entry.fd = ToNative(handle);
    entry.events = writable ? kWritable : kReadable;
    // poll also reports errors and hang-ups that were not asked for, so 1 can mean a broken
    // connection. The send or receive that follows brings out the actual error.
    return PollUntil(&entry, 1, deadline, error);
}

SocketResult AwaitToRead(Handle handle, const Deadline& deadline, const std::string& what)
{
    int error = 0;
    const int ready = AwaitReady(handle, false, deadline, error);
    if (ready < 0)
        return Failure("cannot wait for " + what, error);
    if (ready == 0)
        return SocketResult{SocketStatus::TimedOut, "no " + what + " within the time-out"};
    return SocketResult::Success();
}

int AwaitReadable(const std::vector<Handle>& handles, const Deadline& deadline, std::vector<std::size_t>& ready,
                  int& error)
{
    ready.clear();
    std::vector<PollEntry> entries(handles.size());
    for (std::size_t i = 0; i < handles.size(); ++i) {
        entries[i].fd = ToNative(handles[i]);
        entries[i].events = kReadable;
    }
    const int result = PollUntil(entries.data(), entries.size(), deadline, error);
    if (result <= 0)
        return result;
    // Entries stand in the order of the handles, so index i is the caller's own position. Hang-up
    // and error count as readable, because otherwise a connection that ended without data would
    // wake the wait and not be listed.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].revents & (kReadable | POLLHUP | POLLERR))
            ready.push_back(i);
    return 1;
}

}  // namespace socket_system
}  // namespace talvane_net
