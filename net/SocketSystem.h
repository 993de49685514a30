#pragma once
// The one place where POSIX sockets and Winsock differ: the system's socket
// calls behind one set of functions on a Socket::Handle, with the errors of
// both systems sorted into a SocketResult. The files of net/ that make, look
// up, connect, listen, send and receive are written on these alone and never
// see the platform; nothing outside net/ includes this header.
//
// Every socket made or accepted here is non-blocking, not inherited by
// programs the host starts, and raises no SIGPIPE; a connected one sends small
// messages at once (TCP_NODELAY).

#include "Endpoint.h"
#include "Socket.h"

#include <common/Deadline.h>

#include <cstddef>
#include <string>
#include <vector>

namespace talvane_net {
namespace socket_system {

using Handle = Socket::Handle;

// The system's last error code, and what kind of error a code is.
int LastError();
bool WouldBlock(int error);   // try again once the socket is ready
bool Interrupted(int error);  // a signal came: try again now
bool IsLoss(int error);       // the peer reset or ended the connection

// The outcome of a failed system call, in words: what was being done and the
// system's reason; Refused or Closed where the error says so, else Failed.
SocketResult Failure(const std::string& doing, int error);

// The addresses of a host and port (AI_PASSIVE when passive, for a listen),
// or the resolver's reason, naming the host.
SocketResult Resolve(const std::string& host, unsigned short port, bool passive, std::vector<Endpoint>& endpoints);
// Sets the TCP port in the endpoint's socket address (IPv4 or IPv6).
void ChangePort(Endpoint& endpoint, unsigned short port);

// A new socket set up as above.
SocketResult Open(int family, int type, int protocol, Socket& socket);
void Close(Handle handle);
void Shutdown(Handle handle);  // both directions
void SendAtOnce(Handle handle);

// Starts a connect: 0 when it is made already, 1 under way, -1 failed (its code in error).
int StartConnect(Handle handle, const Endpoint& endpoint, int& error);
// Waits for a connect under way to end: 1 when it ended, 0 at the deadline,
// -1 when the wait failed (its code in error).
int AwaitConnect(Handle handle, const talvane_common::Deadline& deadline, int& error);
// True when the ended connect is made; else false with its code in error.
bool Connected(Handle handle, int& error);

// Binds the socket to the endpoint and listens; false with the code in error.
// A server started again at once takes its port back from the connections of
// its last run that are still closing (SO_REUSEADDR, where the system means that by it).
bool BindAndListen(Handle handle, const Endpoint& endpoint, int& error);
// The port the socket is bound to; 0 when it has none.
unsigned short BoundPort(Handle handle);
// Takes the next connection waiting, set up as above. Ok with accepted open;
// Ok with it left closed when there was none to take after all (gone again
// before it was taken, or a signal): the caller waits for the next one.
SocketResult AcceptOne(Handle listener, Socket& accepted);

// One send or receive call: the bytes moved, 0 at the end of the stream (a
// receive), -1 on an error (the code in error).
long SendSome(Handle handle, const void* bytes, std::size_t count, int& error);
long ReceiveSome(Handle handle, void* buffer, std::size_t room, bool peek, int& error);

// Waits for one socket to be readable (or writable, for a send): 1 when it
// is, 0 at the deadline, -1 when the wait failed (its code in error). Signals
// are waited through.
int AwaitReady(Handle handle, bool writable, const talvane_common::Deadline& deadline, int& error);
// The same for a read as a result: Ok, TimedOut ("no what within the
// time-out") or the failure of the wait.
SocketResult AwaitToRead(Handle handle, const talvane_common::Deadline& deadline, const std::string& what);
// Waits until at least one of the sockets is readable, has a connection or
// ended, and lists the positions of those that are: 1 when the wait ended
// so, 0 at the deadline, -1 when the wait failed (its code in error).
int AwaitReadable(const std::vector<Handle>& handles, const talvane_common::Deadline& deadline, std::vector<std::size_t>& ready,
                  int& error);

}  // namespace socket_system
}  // namespace talvane_net
