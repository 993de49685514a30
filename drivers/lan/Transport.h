#pragma once
// What the LAN face's adapter protocol goes over: a TCP socket to a
// LAN-to-GPIB adapter (or the tester's own socket), or the serial line of a
// USB-serial GPIB controller. The protocol code above (Adapter.h) sends and
// receives bytes through it and never asks which; a serial line's results
// come back in the socket's words (a device that went away is Closed, as a
// peer that ended the connection).

#include <net/Resolver.h>
#include <serial/SerialPort.h>
#include <net/Socket.h>

#include <cstddef>
#include <string>

namespace talvane_lan {

class Transport {
public:
    bool IsOpen() const { return m_socket.IsOpen() || m_port.IsOpen(); }
    // True when it is open and its far end has not ended it.
    bool Alive() const;

    void Use(talvane_net::Socket socket);
    void Use(talvane_serial::SerialPort port);
    void Close();

    talvane_net::SocketResult Send(const void* bytes, std::size_t count, long timeoutMs) const;
    talvane_net::SocketResult Send(const std::string& bytes, long timeoutMs) const
    {
        return Send(bytes.data(), bytes.size(), timeoutMs);
    }
    // Ok with received > 0, TimedOut with 0, Closed when the far end has gone.
    talvane_net::SocketResult Receive(void* buffer, std::size_t room, long timeoutMs, std::size_t& received) const;

private:
    talvane_net::Socket m_socket;
    talvane_serial::SerialPort m_port;
};

// A serial line's result in the socket's words.
talvane_net::SocketResult AsSocketResult(const talvane_serial::SerialResult& result);

}  // namespace talvane_lan
