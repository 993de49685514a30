#pragma once
// TCP sockets for the LAN driver face and the talvane server that stands in
// for a LAN-to-GPIB adapter: one small owning socket type and the few
// operations both sides need (listen, accept, send, receive, wait), on POSIX
// sockets and on Winsock alike. A host's address as text is HostPort.h, its
// look-up and the connect to it Endpoint.h (and Resolver.h, within a time-out).
//
// Every wait has a time-out in milliseconds; a negative time-out waits without
// limit (for a server's own loop; a driver face always gives one). Sockets are
// non-blocking underneath, so a send to a peer that stops reading is bounded
// too, and connected ones send small messages at once (TCP_NODELAY): a command
// line and the read request after it are not held back by each other. Nothing throws: each operation returns a SocketResult, whose status
// says what happened and whose text says it in words for a message. Sending
// never raises SIGPIPE in the host (MSG_NOSIGNAL, or SO_NOSIGPIPE where the
// system has that instead); a peer that went away is a result like any other.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace talvane_net {

enum class SocketStatus {
    Ok,
    TimedOut,  // nothing within the time-out
    Closed,    // the peer closed the connection, or reset it
    Refused,   // nobody listens at that address and port
    Failed,    // anything else: no such host, an address in use, a system error
};

struct SocketResult {
    SocketStatus status = SocketStatus::Ok;
    std::string text;  // empty when Ok; else what happened, in words

    bool Ok() const { return status == SocketStatus::Ok; }
    static SocketResult Success() { return SocketResult(); }
};

class Socket {
public:
    // The system's socket (a descriptor, or a Winsock SOCKET), wide enough
    // for either; kNone is INVALID_SOCKET and -1 alike.
    using Handle = std::intptr_t;
    static constexpr Handle kNone = -1;

    Socket() = default;
    explicit Socket(Handle handle) : m_handle(handle) {}
    ~Socket() { Close(); }
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool IsOpen() const { return m_handle != kNone; }
    Handle Native() const { return m_handle; }
    // Ends both directions, so that the peer sees the end of the stream now,
    // and keeps the socket open until Close.
    void Shutdown();
    void Close();

private:
    Handle m_handle = kNone;
};

// Listens on the address (a name or a numeric address; "127.0.0.1" for this
// machine only) and port; port 0 lets the system pick one, which LocalPort
// reads back.
SocketResult Listen(const std::string& host, unsigned short port, Socket& listener);
// The port a socket is bound to; 0 when it has none.
unsigned short LocalPort(const Socket& socket);

// Takes the next connection waiting at a listening socket.
SocketResult Accept(const Socket& listener, long timeoutMs, Socket& accepted);

// Sends every byte, waiting while the system's buffer is full, within the
// time-out as a whole.
SocketResult SendAll(const Socket& socket, const void* bytes, std::size_t count, long timeoutMs);
SocketResult SendAll(const Socket& socket, const std::string& bytes, long timeoutMs);
// The same, saying in sent how many of the bytes went whatever the result, so
// that a caller may go on in slices of its own wait (TimedOut: the peer took
// no more within the time-out).
SocketResult SendAll(const Socket& socket, const void* bytes, std::size_t count, long timeoutMs, std::size_t& sent);

// Receives what has come, up to room bytes, waiting up to the time-out for
// the first of them. Ok with received > 0; Closed when the peer has ended the
// stream (or reset it); TimedOut with received 0.
SocketResult Receive(const Socket& socket, void* buffer, std::size_t room, long timeoutMs, std::size_t& received);

// Waits until at least one of the sockets is readable (data, a connection to
// accept, or the end of the stream) and lists the positions of those that
// are; TimedOut with none listed.
SocketResult WaitReadable(const std::vector<const Socket*>& sockets, long timeoutMs, std::vector<std::size_t>& ready);

// True when the peer has ended or reset the connection and nothing it sent
// before is left to receive; does not wait and takes no bytes.
bool PeerHasClosed(const Socket& socket);

}  // namespace talvane_net
