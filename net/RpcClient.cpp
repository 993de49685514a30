// ONC RPC calls on one TCP connection.

#include "RpcClient.h"

#include <common/Deadline.h>

namespace talvane_net {
namespace {

using talvane_net::SocketResult;
using talvane_net::SocketStatus;

// Makes one RPC call at a time on one connection and waits for its reply. Call sends the framed
// call, then feeds what it receives to m_reader and takes finished records from m_records until
// one carries its xid. Errors that leave the stream unusable go through Lost, which closes the
// connection, so the caller has to Connect again before the next Call.
constexpr std::size_t kChunk = 64 * 1024;

// Indexed by AcceptStatus, so the order must follow that enum; the empty first entry stands for
// Success, which Call handles apart.
const char* const kRefusals[] = {"", "the program is not served", "the program version is not served",
                                 "the procedure is not served", "the arguments were not taken",
                                 "a system error"};

}  // namespace

LinkResult RpcClient::Connect(talvane_net::Resolver& names, const std::string& host, unsigned short port,
                              long timeoutMs)
{
    // Closing first means a failed connect leaves the client closed, not on its former connection.
    Close();
    m_where = host + ":" + std::to_string(port);
    talvane_net::Socket socket;
    const SocketResult result = talvane_net::Connect(names, host, port, timeoutMs, socket);
    if (result.status == SocketStatus::TimedOut)
        return LinkResult::Of(LinkStatus::TimedOut, result.text);
    if (!result.Ok()) {
        LinkResult lost = LinkResult::Of(LinkStatus::Lost, result.text);
        lost.refused = result.status == SocketStatus::Refused;
        return lost;
    }
    m_socket = std::move(socket);
    return LinkResult();
}

void RpcClient::Close()
{
    m_socket.Close();
    // A new reader drops a half-read record and the broken state, which would otherwise spoil the
    // next connection. m_xid is not reset and goes on counting.
    m_reader = RecordReader();
    m_records.clear();
}

LinkResult RpcClient::Lost(const std::string& text)
{
    Close();
    return LinkResult::Of(LinkStatus::Lost, text + " (" + m_where + ")");
}

LinkResult RpcClient::Call(std::uint32_t program, std::uint32_t version, std::uint32_t procedure,
                           const std::string& arguments, long timeoutMs, std::string& results)
{
    results.clear();
    if (!IsOpen())
        return LinkResult::Of(LinkStatus::Lost, "no connection");
    // One deadline covers the send and all receives, so passing over late replies does not
    // lengthen the call.
    const talvane_common::Deadline time(timeoutMs);
    RpcCall call;
    call.xid = ++m_xid;
    call.program = program;
    call.version = version;
    call.procedure = procedure;
    call.arguments = arguments;
    const SocketResult sent = talvane_net::SendAll(m_socket, Framed(EncodeCall(call)), time.LeftMs());
    if (sent.status == SocketStatus::TimedOut) {
        Close();  // the call may have gone in part
        return LinkResult::Of(LinkStatus::TimedOut, sent.text);
    }
    if (!sent.Ok())
        return Lost(sent.text);
    char chunk[kChunk];
    for (;;) {
        // One Feed can complete several records; those behind the matching reply stay queued, and
        // the next call passes over them by xid.
        while (!m_records.empty()) {
            RpcReply reply;
            const bool decoded = DecodeReply(m_records.front(), reply);
            m_records.pop_front();
            if (!decoded)
                return Lost("an answer that is no RPC reply");
            if (reply.xid != call.xid)
                continue;  // the late reply to a call that timed out
            if (!reply.accepted)
                return Lost("the call was denied");
            if (reply.status != AcceptStatus::Success)
                return Lost(kRefusals[static_cast<std::size_t>(reply.status)]);
            results = std::move(reply.results);
            return LinkResult();
        }
        std::size_t received = 0;
        const SocketResult got = talvane_net::Receive(m_socket, chunk, sizeof chunk, time.LeftMs(), received);
        if (got.status == SocketStatus::TimedOut) {
            // Between records the connection stays open, since a late reply can be recognised by
            // its xid.
            if (m_reader.InRecord())
                Close();  // out of step: the rest of that record would be read as a new one
            return LinkResult::Of(LinkStatus::TimedOut, "no answer within the time-out (" + m_where + ")");
        }
        if (!got.Ok())
            return Lost(got.text);
        if (!m_reader.Feed(chunk, received, m_records))
            return Lost("an answer longer than 1 MiB a fragment or 2 MiB a record");
    }
}

}  // namespace talvane_net
