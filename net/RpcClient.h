#pragma once
// An ONC RPC client on one TCP connection, as the LAN face's VXI-11 link and
// its port mapper query use it: a call goes as one record, and its reply is
// the record that comes back with its xid; replies to earlier calls that
// timed out are passed over. Every call is bounded by its time-out; a
// connection that a time-out leaves in the middle of a record, or whose peer
// sends what is no RPC reply (a record past the bounds of RecordReader
// included), is closed.

#include "OncRpc.h"

#include <net/Resolver.h>
#include <net/Socket.h>

#include <cstdint>
#include <deque>
#include <string>

namespace talvane_net {

enum class LinkStatus { Ok, TimedOut, Lost, DeviceError };

// What a call on a link ended with (Vxi11Link.h says what each means).
struct LinkResult {
    LinkStatus status = LinkStatus::Ok;
    std::int32_t error = 0;  // the gateway's, with DeviceError
    std::string text;        // what happened, in words; empty when Ok
    bool refused = false;    // with Lost from Connect: nobody listens at the address and port

    bool Ok() const { return status == LinkStatus::Ok; }
    static LinkResult Of(LinkStatus status, std::string text, std::int32_t error = 0)
    {
        return LinkResult{status, error, std::move(text)};
    }
};

class RpcClient {
public:
    bool IsOpen() const { return m_socket.IsOpen(); }
    const std::string& Where() const { return m_where; }

    // The host looked up through names, both within the time-out.
    LinkResult Connect(talvane_net::Resolver& names, const std::string& host, unsigned short port,
                       long timeoutMs);
    // The results of the call's reply; Lost for a reply that says the
    // program, version or procedure is not served, or the arguments not taken.
    LinkResult Call(std::uint32_t program, std::uint32_t version, std::uint32_t procedure,
                    const std::string& arguments, long timeoutMs, std::string& results);
    void Close();

private:
    LinkResult Lost(const std::string& text);

    talvane_net::Socket m_socket;
    RecordReader m_reader;
    std::deque<std::string> m_records;
    std::uint32_t m_xid = 0;
    std::string m_where;
};

}  // namespace talvane_net
