// The LAN face's connection: the adapter's set-up, addressing, messages and
// replies over one socket.

#include "Adapter.h"

#include <serial/Controller.h>
#include <common/Deadline.h>

namespace talvane_lan {
namespace {

using talvane_net::SocketResult;
using talvane_net::SocketStatus;

// Controller mode, no reading of its own accord after a write, EOI with the last byte, no
// terminator added to a message and no extra character after a reply. Open sends it once for each
// connection.
const char kSetUp[] = "++mode 1\n++auto 0\n++eoi 1\n++eos 3\n++eot_enable 0\n";
constexpr char kEscape = 0x1B;
constexpr std::size_t kChunk = 4096;

// A LAN adapter's read time-out lies between 1 ms and 3 s (a serial
// controller's as its family says).
constexpr long kAdapterLeastMs = 1;
constexpr long kAdapterMostMs = 3000;

// The bytes of a message as the adapter takes them: CR, LF, ESC and '+'
// escaped by an ESC, and '\n' at the end.
std::string EscapedMessage(const std::string& message)
{
    std::string bytes;
    bytes.reserve(message.size() + 1);
    for (char c : message) {
        // Unescaped, a line feed would end the message early and a leading "++" would be taken as
        // an adapter command. "A+" goes out as A, ESC, '+', then the bare line feed that ends it.
        if (c == '\r' || c == '\n' || c == kEscape || c == '+')
            bytes += kEscape;
        bytes += c;
    }
    bytes += '\n';
    return bytes;
}

}  // namespace

bool Adapter::Alive() const { return m_line.Alive(); }

SocketResult Adapter::Open(const Settings& settings, talvane_net::Resolver& names, long timeoutMs)
{
    Drop();
    if (settings.Serial())
        return OpenSerial(settings, timeoutMs);
    const talvane_common::Deadline time(timeoutMs);
    talvane_net::Socket socket;
    SocketResult result = talvane_net::Connect(names, settings.host, settings.port, time.LeftMs(), socket);
    if (!result.Ok())
        return result;
    if (settings.protocol == Protocol::Prologix) {
        result = talvane_net::SendAll(socket, kSetUp, sizeof kSetUp - 1, time.LeftMs());
        if (!result.Ok())
            return result;
    }
    m_line.Use(std::move(socket));
    m_settings = settings;
    m_mostAdapterMs = kAdapterMostMs;
    return result;
}

SocketResult Adapter::OpenSerial(const Settings& settings, long timeoutMs)
{
    talvane_serial::SerialPort port;
    talvane_common::VersionAnswer version;
    SocketResult result = AsSocketResult(talvane_serial::OpenController(settings.serial, settings.line, port, version));
    if (!result.Ok())
        return result;
    const talvane_common::ControllerRow& family =
        settings.dialect ? *settings.dialect : talvane_common::ControllerOf(version.family);
    const std::string setUp = std::string(family.atOpen) + kSetUp;
    result = AsSocketResult(port.Write(setUp, timeoutMs));
    if (!result.Ok())
        return result;
    m_line.Use(std::move(port));
    m_settings = settings;
    m_mostAdapterMs = family.mostReadMs;
    return result;
}

void Adapter::Drop()
{
    m_line.Close();
    m_addressed = false;
    m_adapterMs = 0;
    m_inMessage = false;
    m_reader.Reset();
}

SocketResult Adapter::Send(const std::string& bytes, long timeoutMs)
{
    return m_line.Send(bytes, timeoutMs);
}

SocketResult Adapter::Address(const Device& device, long timeoutMs)
{
    // The adapter keeps its address between messages, so "++addr" is sent only when the device
    // changes. The raw protocol has no addressing.
    if (m_settings.protocol != Protocol::Prologix || (m_addressed && m_device == device))
        return SocketResult::Success();
    std::string line = "++addr " + std::to_string(device.pad);
    // A sad of 0 means no secondary address: pad 5 alone gives "++addr 5", with sad 96 it gives
    // "++addr 5 96".
    if (device.sad != 0)
        line += " " + std::to_string(device.sad);
    const SocketResult result = Send(line + "\n", timeoutMs);
    // Remembered only once sent, so a failed address is sent again the next time.
    if (result.Ok()) {
        m_addressed = true;
        m_device = device;
    }
    return result;
}

void Adapter::EndMessage()
{
    if (!m_inMessage)
        return;
    m_inMessage = false;
    m_reader.PassOver();
}

SocketResult Adapter::DropUnread(const talvane_common::Deadline& time)
{
    char chunk[kChunk];
    for (;;) {
        std::size_t received = 0;
        const SocketResult result = m_line.Receive(chunk, sizeof chunk, 0, received);
        if (result.status == SocketStatus::TimedOut)
            break;
        if (!result.Ok())
            return result;
        m_reader.Take(chunk, received);
        m_reader.Discard();
        if (time.Passed())
            return SocketResult{SocketStatus::TimedOut, "the peer kept sending an old reply"};
    }
    m_reader.Discard();
    return SocketResult::Success();
}

SocketResult Adapter::Write(const Device& device, const std::string& message, long timeoutMs)
{
    EndMessage();
    if (message.empty())
        return SocketResult::Success();  // no bytes for the bus
    const talvane_common::Deadline time(timeoutMs);
    const SocketResult dropped = DropUnread(time);
    if (!dropped.Ok())
        return dropped;
    if (m_settings.protocol == Protocol::Raw)
        return Send(message.back() == '\n' ? message : message + "\n", time.LeftMs());
    const SocketResult addressed = Address(device, time.LeftMs());
    if (!addressed.Ok())
        return addressed;
    return Send(EscapedMessage(message), time.LeftMs());
}

SocketResult Adapter::Read(const Device& device, char* buffer, std::size_t count, long timeoutMs, long adapterMs,
                           Delivery& delivery)
{
    delivery = Delivery();
    const talvane_common::Deadline time(timeoutMs);
    if (m_inMessage && m_talker != device)
        EndMessage();
    if (!m_inMessage) {
        if (m_settings.protocol == Protocol::Prologix) {
            SocketResult result = DropUnread(time);
            if (result.Ok())
                result = Address(device, time.LeftMs());
            std::string request;
            const long wanted = adapterMs < kAdapterLeastMs ? kAdapterLeastMs
                                : adapterMs > m_mostAdapterMs ? m_mostAdapterMs
                                                              : adapterMs;
            if (wanted != m_adapterMs)
                request = "++read_tmo_ms " + std::to_string(wanted) + "\n";
            request += "++read eoi\n";
            if (result.Ok())
                result = Send(request, time.LeftMs());
            if (!result.Ok())
                return result;
            m_adapterMs = wanted;
        }
        m_inMessage = true;
        m_begun = false;
        m_talker = device;
    }
    char chunk[kChunk];
    for (;;) {
        if (m_reader.Deliver(buffer, count, delivery))
            break;
        // Bytes that keep coming do not stretch the time-out; they go
        // straight into the caller's buffer, but while a message given up is
        // passed over.
        SocketResult result{SocketStatus::TimedOut, "no whole reply within the time-out"};
        std::size_t room = 0;
        char* const into = m_reader.Room(buffer, count, delivery, room);
        std::size_t received = 0;
        if (!time.Passed())
            result = m_line.Receive(into ? into : chunk, into ? room : sizeof chunk, time.LeftMs(), received);
        if (!result.Ok()) {
            // What came of the message so far is in the buffer; at a
            // time-out the message is given up, the rest of one begun passed
            // over, and a new read asks again.
            if (m_begun || delivery.count > 0)
                EndMessage();
            m_inMessage = false;
            return result;
        }
        if (!into)
            m_reader.Take(chunk, received);
        else if (m_reader.Came(buffer, count, received, delivery))
            break;
    }
    m_inMessage = !delivery.end;
    m_begun = !delivery.end;
    return SocketResult::Success();
}

}  // namespace talvane_lan
