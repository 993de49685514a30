// The owning socket: moved, shut down and closed through the platform's calls.

#include "Socket.h"

#include "SocketSystem.h"

namespace talvane_net {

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
    if (IsOpen())
        socket_system::Shutdown(m_handle);
}

void Socket::Close()
{
    if (!IsOpen())
        return;
    socket_system::Close(m_handle);
    m_handle = kNone;
}

}  // namespace talvane_net
