// The LAN face's bytes over a socket or a serial line.

#include "Transport.h"

namespace talvane_lan {

using talvane_net::SocketResult;
using talvane_net::SocketStatus;
using talvane_serial::SerialStatus;

SocketResult AsSocketResult(const talvane_serial::SerialResult& result)
{
    switch (result.status) {
    case SerialStatus::Ok:
        return SocketResult::Success();
    case SerialStatus::TimedOut:
        return SocketResult{SocketStatus::TimedOut, result.text};
    case SerialStatus::Gone:
        return SocketResult{SocketStatus::Closed, result.text};
    case SerialStatus::Busy:
    case SerialStatus::NoRights:
    case SerialStatus::Failed:
        break;
    }
    return SocketResult{SocketStatus::Failed, result.text};
}

bool Transport::Alive() const
{
    if (m_port.IsOpen())
        return !m_port.Gone();
    return m_socket.IsOpen() && !talvane_net::PeerHasClosed(m_socket);
}

void Transport::Use(talvane_net::Socket socket)
{
    Close();
    m_socket = std::move(socket);
}

void Transport::Use(talvane_serial::SerialPort port)
{
    Close();
    m_port = std::move(port);
}

void Transport::Close()
{
    m_socket.Close();
    m_port.Close();
}

SocketResult Transport::Send(const void* bytes, std::size_t count, long timeoutMs) const
{
    if (m_port.IsOpen())
        return AsSocketResult(m_port.Write(bytes, count, timeoutMs));
    return talvane_net::SendAll(m_socket, bytes, count, timeoutMs);
}

SocketResult Transport::Receive(void* buffer, std::size_t room, long timeoutMs, std::size_t& received) const
{
    if (m_port.IsOpen())
        return AsSocketResult(m_port.Read(buffer, room, timeoutMs, received));
    return talvane_net::Receive(m_socket, buffer, room, timeoutMs, received);
}

}  // namespace talvane_lan
