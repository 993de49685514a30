// The test's VXI-11 gateway and the device behind it.

#include "FakeGateway.h"

#include <net/OncRpc.h>
#include <net/Vxi11.h>

#include <chrono>

namespace talvane_test {

using namespace talvane_net;
using namespace talvane_net::vxi11;

namespace {

// The longest that Accept and Serve block on a socket before they look at m_stop again.
constexpr long kSliceMs = 20;
constexpr auto kAwait = std::chrono::seconds(5);

}  // namespace

// --- the device --------------------------------------------------------------

bool FakeDevice::Present(const GpibAddress& address) { return Here(address); }

// Only a '?' as the very last byte makes a reply: "*IDN?" gives "ANSWER *IDN?\n", while "*IDN?\n"
// is kept as a message but gives none. A new reply replaces whatever was left unread of the one
// before.
bool FakeDevice::Write(const GpibAddress& address, const std::string& message)
{
    if (!Here(address))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back(message);
    if (!message.empty() && message.back() == '?') {
        if (m_queued.empty()) {
            m_output = "ANSWER " + message + "\n";
        } else {
            m_output = m_queued.front();
            m_queued.pop_front();
        }
    }
    return true;
}

bool FakeDevice::Read(const GpibAddress& address, std::size_t most, std::string& bytes, bool& end)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A read that finds nothing leaves bytes and end untouched and is counted, which is what
    // AwaitEmptyRead waits for.
    if (!Here(address) || m_output.empty() || most == 0) {
        ++m_emptyReads;
        m_changed.notify_all();
        return false;
    }
    // A reply may be taken in parts: of the 13 bytes of "ANSWER *IDN?\n", a read of at most 10
    // gets 10 with end false, and the next gets 3 with end true.
    bytes = m_output.substr(0, most);
    m_output.erase(0, bytes.size());
    end = m_output.empty();
    return true;
}

int FakeDevice::StatusByte(const GpibAddress& address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Here(address))
        return -1;
    return m_output.empty() ? 0 : 0x10;
}

// Drops the unread reply only; queued replies and the kept messages stay.
bool FakeDevice::Clear(const GpibAddress& address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Here(address))
        return false;
    m_output.clear();
    ++m_clears;
    return true;
}

void FakeDevice::Queue(const std::string& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queued.push_back(reply);
}

std::vector<std::string> FakeDevice::Messages()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

int FakeDevice::Clears()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clears;
}

bool FakeDevice::AwaitEmptyRead()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The count is never reset, so an empty read from before this call satisfies it at once. The
    // wait releases the mutex, which Read needs.
    return m_changed.wait_for(lock, kAwait, [this] { return m_emptyReads > 0; });
}

// --- the gateway -------------------------------------------------------------

FakeGateway::FakeGateway(int address) : m_device(address), m_service(m_device, address)
{
    if (talvane_net::Listen("127.0.0.1", 0, m_listener).Ok())
        m_port = talvane_net::LocalPort(m_listener);
    m_service.SetPorts(m_port, 0);
    m_thread = std::thread(&FakeGateway::Accept, this);
}

// The accepting thread is joined first, as it is the one that adds connections. After that the
// list no longer changes and can be walked without the lock.
FakeGateway::~FakeGateway()
{
    m_stop.store(true);
    m_service.Stop();
    m_thread.join();
    for (Connection& connection : m_connections)
        connection.thread.join();
}

// Mode and error change together under the lock, so Reply never pairs one with the other's old
// value. The change holds from the next call on, on open connections too; the error counts only in
// Erring mode.
void FakeGateway::SetMode(GatewayMode mode, std::int32_t error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mode = mode;
    m_error = error;
}

std::size_t FakeGateway::Connections()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections.size();
}

void FakeGateway::Accept()
{
    while (!m_stop.load()) {
        talvane_net::Socket accepted;
        if (!talvane_net::Accept(m_listener, kSliceMs, accepted).Ok())
            continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.emplace_back();
        Connection& connection = m_connections.back();
        connection.socket = std::move(accepted);
        connection.number = static_cast<unsigned>(m_connections.size());
        connection.thread = std::thread(&FakeGateway::Serve, this, std::ref(connection));
    }
}

std::string FakeGateway::Reply(unsigned connection, const std::string& record, GatewayMode& mode)
{
    std::int32_t error = 0;
    {
        // The lock covers only this copy. The service is called without it, so a call that takes
        // long holds up neither SetMode nor the other connections.
        std::lock_guard<std::mutex> lock(m_mutex);
        mode = m_mode;
        error = m_error;
    }
    RpcCall call;
    // An empty reply makes Serve send nothing and keep the connection open; a record that does not
    // decode as a call ends up the same way.
    if (mode == GatewayMode::Silent || !DecodeCall(record, call))
        return std::string();
    // Links are still made and ended by the service in Erring mode, so a client gets far enough to
    // have its later calls fail.
    const bool linking = call.procedure == kCreateLink || call.procedure == kDestroyLink;
    if (mode != GatewayMode::Erring || linking)
        return m_service.Answer(Vxi11Channel::Core, connection, record);
    // Each reply of the core channel begins with its error code; a read's
    // and a write's carry a zero word more (reason, size), a read's an empty
    // data too.
    XdrWriter results;
    results.I32(error);
    // For device_readstb the zero word stands where the status byte goes.
    if (call.procedure == kDeviceWrite || call.procedure == kDeviceRead || call.procedure == kDeviceReadStb)
        results.U32(0);
    if (call.procedure == kDeviceRead)
        results.Opaque(std::string());
    return AcceptedReply(call.xid, AcceptStatus::Success, results.Take());
}

void FakeGateway::Serve(Connection& connection)
{
    RecordReader reader;
    std::deque<std::string> records;
    char chunk[4096];
    bool open = true;
    while (open && !m_stop.load()) {
        std::size_t received = 0;
        const talvane_net::SocketResult got =
            talvane_net::Receive(connection.socket, chunk, sizeof chunk, kSliceMs, received);
        if (got.status == talvane_net::SocketStatus::TimedOut)
            continue;
        if (!got.Ok() || !reader.Feed(chunk, received, records))
            break;
        while (open && !records.empty()) {
            GatewayMode mode = GatewayMode::Normal;
            const std::string reply = Reply(connection.number, records.front(), mode);
            records.pop_front();
            if (reply.empty())
                continue;
            std::string framed = Framed(reply);
            if (mode == GatewayMode::Closing) {
                framed.resize(framed.size() / 2);
                open = false;
            } else if (mode == GatewayMode::Endless) {
                XdrWriter header;
                header.U32(0x80000000u | 1000u);
                framed = header.Take() + reply.substr(0, 8);
            }
            talvane_net::SendAll(connection.socket, framed, 1000);
        }
    }
    connection.socket.Close();
    m_service.Disconnected(connection.number);
}

}  // namespace talvane_test
