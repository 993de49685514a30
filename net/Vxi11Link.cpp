// The LAN face's VXI-11 link: port mapper, create_link, and the calls on it.

#include "Vxi11Link.h"

#include "Vxi11.h"

#include <common/Deadline.h>

#include <algorithm>

namespace talvane_net {

using namespace vxi11;

namespace {

// What a gateway must take in one device_write at least.
constexpr std::uint32_t kLeastRecvSize = 1024;
// How long destroy_link may take of a closing descriptor's time.
constexpr long kMostCloseMs = 1000;

// The code travels in the result beside the text, so a caller can tell a locked device from an I/O
// error. The connection is left as it is.
LinkResult GatewayError(std::int32_t error)
{
    return LinkResult::Of(LinkStatus::DeviceError, "the gateway answered with VXI-11 error " + std::to_string(error),
                          error);
}

LinkResult Outcome(std::int32_t error) { return error == kNoError ? LinkResult() : GatewayError(error); }

// A negative time goes out as 0: cast as it stands, -1 would ask the gateway to wait 4294967295
// ms.
std::uint32_t IoTimeout(long timeoutMs) { return static_cast<std::uint32_t>(timeoutMs > 0 ? timeoutMs : 0); }

// flags and lockTimeout stay 0, so the gateway is not asked to wait when another link holds the
// device's lock.
DeviceGenericParms Generic(std::int32_t lid, long timeoutMs)
{
    DeviceGenericParms parms;
    parms.lid = lid;
    parms.ioTimeout = IoTimeout(timeoutMs);
    return parms;
}

}  // namespace

// Ok here means only that a well-formed reply came back. The gateway's own verdict is still in the
// reply's error field, which each caller must look at. A time-out is passed on with the link left
// up.
template <typename Reply>
LinkResult Vxi11Link::Exchange(std::uint32_t procedure, const std::string& arguments, long timeoutMs, Reply& reply)
{
    std::string results;
    const LinkResult result = m_rpc.Call(kCoreProgram, kVersion, procedure, arguments, timeoutMs, results);
    if (result.status == LinkStatus::Lost)
        Drop();
    if (!result.Ok())
        return result;
    if (!Decoded(results, reply)) {
        Drop();
        return LinkResult::Of(LinkStatus::Lost, "an answer of VXI-11 procedure " + std::to_string(procedure) +
                                                    " that is not its reply");
    }
    return result;
}

LinkResult Vxi11Link::Open(talvane_net::Resolver& names, const std::string& host, unsigned short port,
                           const std::string& device, long timeoutMs, unsigned short portMapperPort)
{
    Drop();
    const talvane_common::Deadline time(timeoutMs);
    if (port == 0) {
        RpcClient portMapper;
        std::string results;
        LinkResult result = portMapper.Connect(names, host, portMapperPort, time.LeftMs());
        if (result.Ok())
            result = portMapper.Call(kPortMapperProgram, kPortMapperVersion, kGetPort,
                                     Encoded(Mapping{kCoreProgram, kVersion, kTcp, 0}), time.LeftMs(), results);
        if (!result.Ok()) {
            result.text = "the port mapper: " + result.text;
            return result;
        }
        PortResult answer;
        if (!Decoded(results, answer) || answer.port == 0)
            return LinkResult::Of(LinkStatus::Lost, "the port mapper at " + portMapper.Where() +
                                                        " names no VXI-11 core channel");
        port = static_cast<unsigned short>(answer.port);
    }
    LinkResult result = m_rpc.Connect(names, host, port, time.LeftMs());
    if (!result.Ok())
        return result;
    CreateLinkParms parms;
    parms.device = device;
    CreateLinkResp resp;
    result = Exchange(kCreateLink, Encoded(parms), time.LeftMs(), resp);
    if (!result.Ok())
        return result;
    if (resp.error != kNoError) {
        Drop();
        return GatewayError(resp.error);
    }
    m_lid = resp.lid;
    m_maxRecvSize = std::max(resp.maxRecvSize, kLeastRecvSize);
    return result;
}

LinkResult Vxi11Link::Write(const std::string& message, long timeoutMs, std::size_t& written)
{
    written = 0;
    const talvane_common::Deadline time(timeoutMs);
    while (written < message.size()) {
        DeviceWriteParms parms;
        parms.lid = m_lid;
        parms.data = message.substr(written, m_maxRecvSize);
        const bool last = written + parms.data.size() == message.size();
        parms.flags = last ? kEndFlag : 0;
        parms.ioTimeout = IoTimeout(time.LeftMs());
        DeviceWriteResp resp;
        const LinkResult result = Exchange(kDeviceWrite, Encoded(parms), time.LeftMs(), resp);
        if (!result.Ok())
            return result;
        if (resp.size > parms.data.size()) {
            Drop();
            return LinkResult::Of(LinkStatus::Lost, "device_write: the gateway took more bytes than were sent");
        }
        written += resp.size;
        if (resp.error != kNoError)
            return GatewayError(resp.error);
        if (resp.size == 0)
            return GatewayError(kIoError);  // took nothing and said nothing: no progress to wait for
    }
    return LinkResult();
}

LinkResult Vxi11Link::Read(std::size_t count, long timeoutMs, std::string& bytes, bool& end)
{
    bytes.clear();
    end = false;
    DeviceReadParms parms;
    parms.lid = m_lid;
    // The limit is applied before the cast, so a count above 32 bits is not cut to its low word.
    parms.requestSize = static_cast<std::uint32_t>(std::min(count, kMostRead));
    parms.ioTimeout = IoTimeout(timeoutMs);
    DeviceReadResp resp;
    const LinkResult result = Exchange(kDeviceRead, Encoded(parms), timeoutMs, resp);
    if (!result.Ok())
        return result;
    if (resp.data.size() > parms.requestSize) {
        Drop();
        return LinkResult::Of(LinkStatus::Lost, "device_read: more bytes than were asked for");
    }
    // Handed over before the error is judged: bytes that came with an error code still reach the
    // caller.
    bytes = std::move(resp.data);
    // reason is a set of bits: 5 is request count and END together and sets end, while 1 alone
    // means the message may go on.
    end = (resp.reason & kReasonEnd) != 0;
    return Outcome(resp.error);
}

LinkResult Vxi11Link::ReadStatusByte(long timeoutMs, int& statusByte)
{
    DeviceReadStbResp resp;
    const LinkResult result = Exchange(kDeviceReadStb, Encoded(Generic(m_lid, timeoutMs)), timeoutMs, resp);
    if (!result.Ok())
        return result;
    statusByte = static_cast<int>(resp.stb);
    return Outcome(resp.error);
}

LinkResult Vxi11Link::Clear(long timeoutMs)
{
    DeviceError resp;
    const LinkResult result = Exchange(kDeviceClear, Encoded(Generic(m_lid, timeoutMs)), timeoutMs, resp);
    return result.Ok() ? Outcome(resp.error) : result;
}

// The answer to destroy_link is ignored, because Drop ends the connection whatever it was. A
// caller's 5000 ms is cut to 1000 for this call.
void Vxi11Link::Close(long timeoutMs)
{
    if (IsOpen()) {
        DeviceError resp;
        Exchange(kDestroyLink, Encoded(DeviceLink{m_lid}), std::min(timeoutMs, kMostCloseMs), resp);
    }
    Drop();
}

void Vxi11Link::Drop()
{
    m_rpc.Close();
    m_lid = 0;
    m_maxRecvSize = 0;
}

}  // namespace talvane_net
