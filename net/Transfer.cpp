// Sending and receiving on a connected socket, and the waits for it: every
// one bounded by its time-out.

#include "Socket.h"

#include "SocketSystem.h"

#include <common/Deadline.h>

namespace talvane_net {

using talvane_common::Deadline;

SocketResult SendAll(const Socket& socket, const void* bytes, std::size_t count, long timeoutMs)
{
    std::size_t sent = 0;
    // The count of bytes sent is dropped here, so after a time-out the caller cannot tell where to
    // go on; the overload with sent is for that.
    return SendAll(socket, bytes, count, timeoutMs, sent);
}

SocketResult SendAll(const Socket& socket, const void* bytes, std::size_t count, long timeoutMs, std::size_t& sent)
{
    sent = 0;
    if (!socket.IsOpen())
        return SocketResult{SocketStatus::Closed, "the connection is closed"};
    // One deadline covers the whole send, however many waits it takes, so a peer that reads slowly
    // cannot renew the time with each byte.
    const Deadline deadline(timeoutMs);
    const char* next = static_cast<const char*>(bytes);
    std::size_t left = count;
    while (left > 0) {
        int error = 0;
        // Sending is tried before any wait, so even a time-out of 0 moves what the system's buffer
        // has room for.
        const long went = socket_system::SendSome(socket.Native(), next, left, error);
        if (went > 0) {
            // A call may take only part: of 10 bytes, 6 may go now, leaving 4 to send from offset
            // 6. As sent grows with each part, it is right on every later return, failures
            // included.
            next += went;
            left -= static_cast<std::size_t>(went);
            sent += static_cast<std::size_t>(went);
            continue;
        }
        if (socket_system::Interrupted(error))
            continue;
        if (!socket_system::WouldBlock(error))
            return socket_system::Failure("cannot send", error);
        const int ready = socket_system::AwaitReady(socket.Native(), true, deadline, error);
        if (ready < 0)
            return socket_system::Failure("cannot wait to send", error);
        if (ready == 0)
            return SocketResult{SocketStatus::TimedOut, "the peer took no more bytes within the time-out"};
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
        return SocketResult{SocketStatus::Closed, "the connection is closed"};
    // A receive of no bytes would return 0, which below is read as the end of the stream.
    if (room == 0)
        return SocketResult::Success();
    const Deadline deadline(timeoutMs);
    for (;;) {
        const SocketResult waited = socket_system::AwaitToRead(socket.Native(), deadline, "bytes");
        if (!waited.Ok())
            return waited;
        int error = 0;
        const long got = socket_system::ReceiveSome(socket.Native(), buffer, room, false, error);
        if (got > 0) {
            received = static_cast<std::size_t>(got);
            return SocketResult::Success();
        }
        if (got == 0)
            return SocketResult{SocketStatus::Closed, "the peer closed the connection"};
        // A socket reported readable may still have nothing to give. The loop then waits again on
        // the same deadline, so the total time stays bounded.
        if (socket_system::WouldBlock(error) || socket_system::Interrupted(error))
            continue;
        return socket_system::Failure("cannot receive", error);
    }
}

SocketResult WaitReadable(const std::vector<const Socket*>& sockets, long timeoutMs, std::vector<std::size_t>& ready)
{
    std::vector<Socket::Handle> handles;
    handles.reserve(sockets.size());
    // The positions in ready refer to the caller's list because the handles are gathered in its
    // order. The pointers are followed unchecked, so none may be null.
    for (const Socket* socket : sockets)
        handles.push_back(socket->Native());
    int error = 0;
    const int count = socket_system::AwaitReadable(handles, Deadline(timeoutMs), ready, error);
    if (count < 0)
        return socket_system::Failure("cannot wait for the sockets", error);
    if (count == 0)
        return SocketResult{SocketStatus::TimedOut, "nothing to read within the time-out"};
    return SocketResult::Success();
}

bool PeerHasClosed(const Socket& socket)
{
    if (!socket.IsOpen())
        return true;
    int error = 0;
    // Not readable means neither data nor an end has arrived, so the connection counts as open. A
    // poll that itself fails counts as closed.
    const int ready = socket_system::AwaitReady(socket.Native(), false, Deadline(0), error);
    if (ready == 0)
        return false;
    if (ready < 0)
        return true;
    char byte = 0;
    // Readable can mean data or the end, and looking at one byte without taking it tells them
    // apart. If the peer sent 5 bytes and then closed, this stays false until those 5 have been
    // received.
    const long got = socket_system::ReceiveSome(socket.Native(), &byte, 1, true, error);
    if (got > 0)
        return false;
    if (got == 0)
        return true;
    // Errors that only mean "try again" leave the connection open; any other, such as a reset,
    // counts as closed.
    return !(socket_system::WouldBlock(error) || socket_system::Interrupted(error));
}

}  // namespace talvane_net
