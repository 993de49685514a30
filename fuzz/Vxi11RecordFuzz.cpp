// The VXI-11 decoders on arbitrary bytes, both sides: the input is a TCP byte
// stream cut into RPC records (in pieces whose sizes the first byte picks),
// and each record is answered by the server's service on each of its
// channels, over a device that takes every message and holds a short reply,
// and read by the LAN face's decoders as a reply and as each VXI-11 reply
// struct. The service is stopped before the run, so that no read or lock
// waits; under AddressSanitizer a read past a record stops the run.

#include <net/OncRpc.h>
#include <net/Vxi11.h>
#include <net/Vxi11Service.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace {

using namespace talvane_net;
using namespace talvane_net::vxi11;

class QuietDevice : public Vxi11DevicePort {
public:
    bool Present(const GpibAddress& address) override { return address.primary == 4; }
    bool Write(const GpibAddress&, const std::string& message) override
    {
        m_reply = message.size() > 64 ? message.substr(0, 64) : message;
        return true;
    }
    bool Read(const GpibAddress&, std::size_t most, std::string& bytes, bool& end) override
    {
        if (m_reply.empty())
            return false;
        bytes = m_reply.substr(0, most);
        m_reply.erase(0, bytes.size());
        end = m_reply.empty();
        return true;
    }
    int StatusByte(const GpibAddress&) override { return m_reply.empty() ? 0 : 0x10; }
    bool Clear(const GpibAddress&) override
    {
        m_reply.clear();
        return true;
    }

private:
    std::string m_reply;
};

template <typename T>
void Decode(const std::string& bytes)
{
    T value;
    Decoded(bytes, value);
}

void AsReply(const std::string& record)
{
    RpcReply reply;
    if (!DecodeReply(record, reply))
        return;
    Decode<CreateLinkResp>(reply.results);
    Decode<DeviceWriteResp>(reply.results);
    Decode<DeviceReadResp>(reply.results);
    Decode<DeviceReadStbResp>(reply.results);
    Decode<DeviceError>(reply.results);
    Decode<DeviceDocmdResp>(reply.results);
    Decode<PortResult>(reply.results);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = data[0] == 0 ? size : data[0];
    const char* stream = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;

    QuietDevice device;
    Vxi11Service service(device, 4);
    service.SetPorts(1024, 1025);
    service.Stop();
    RecordReader reader(4096, 8192);
    std::deque<std::string> records;
    for (std::size_t at = 0; at < length && !reader.Broken(); at += piece)
        reader.Feed(stream + at, piece < length - at ? piece : length - at, records);
    for (const std::string& record : records) {
        for (Vxi11Channel channel : {Vxi11Channel::Core, Vxi11Channel::Abort, Vxi11Channel::PortMapper})
            service.Answer(channel, 1, record);
        AsReply(record);
    }
    service.Disconnected(1);
    return 0;
}
