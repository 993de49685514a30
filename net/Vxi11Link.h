#pragma once
// One VXI-11 link from the LAN face to a device behind a LAN/GPIB gateway
// (or to a LAN instrument): the core channel's connection, found through the
// gateway's port mapper or at a port given, the link that create_link gave
// for a device name, and the calls the NI-488.2 face makes on it.
//
// Every call is bounded by the time-out it is given, the look-up of the
// gateway's name, the connect and the port mapper's answer included; a read passes its time-out to the gateway as the
// RPC's io_timeout as well. What a call ends with:
//   Ok           the gateway did it
//   TimedOut     no whole answer within the time-out; an answer that comes
//                later is passed over by the next call, and a connection
//                left in the middle of a record is closed
//   Lost         no connection (refused, none made, closed or reset by the
//                gateway), or an answer that is no VXI-11 reply: the link is
//                gone, and the next Open makes a new one
//   DeviceError  the gateway answered with its error code (error)
// A write goes in parts of at most the gateway's maxRecvSize, END with the
// last; a read asks for at most kMostRead bytes.

#include "RpcClient.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace talvane_net {

class Vxi11Link {
public:
    static constexpr std::size_t kMostRead = 1024 * 1024;

    Vxi11Link() = default;
    ~Vxi11Link() { Drop(); }
    Vxi11Link(const Vxi11Link&) = delete;
    Vxi11Link& operator=(const Vxi11Link&) = delete;

    bool IsOpen() const { return m_rpc.IsOpen(); }

    // Connects to host at port, or (port 0) at the port the host's port
    // mapper on portMapperPort gives, and creates the link to the device; the
    // host is looked up through names.
    LinkResult Open(talvane_net::Resolver& names, const std::string& host, unsigned short port,
                    const std::string& device, long timeoutMs, unsigned short portMapperPort = 111);
    // One message, END with its last byte; written counts what the gateway took.
    LinkResult Write(const std::string& message, long timeoutMs, std::size_t& written);
    // Up to count bytes of the device's reply; end when the last of them
    // ended the message (END from the device).
    LinkResult Read(std::size_t count, long timeoutMs, std::string& bytes, bool& end);
    LinkResult ReadStatusByte(long timeoutMs, int& statusByte);
    LinkResult Clear(long timeoutMs);
    // destroy_link (within the time-out, its answer not waited for beyond
    // it), then the connection closes.
    void Close(long timeoutMs);
    // Closes the connection at once; the gateway frees the link with it.
    void Drop();

private:
    // One call of the core channel and its reply as the procedure's reply
    // struct; the link is dropped when the reply is no such struct.
    template <typename Reply>
    LinkResult Exchange(std::uint32_t procedure, const std::string& arguments, long timeoutMs, Reply& reply);

    RpcClient m_rpc;
    std::int32_t m_lid = 0;
    std::uint32_t m_maxRecvSize = 0;
};

}  // namespace talvane_net
