// What the VXI-11 server answers: links, locks, messages, reads with their
// waits, the abort channel and the port mapper.

#include "Vxi11Service.h"

#include "Vxi11.h"

#include <common/Ni488Codes.h>
#include <common/Numbers.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <optional>

namespace talvane_net {

using namespace vxi11;

namespace {

using Clock = std::chrono::steady_clock;

using talvane_common::kMessageAvailable;
// The longest Read sleeps before it asks the device again.
constexpr auto kReadSlice = std::chrono::milliseconds(5);
constexpr int kMostAddress = 30;

struct ChannelRow {
    Vxi11Channel channel;
    std::uint32_t program;
    std::uint32_t version;
};

// Each channel serves one program at one version. A new channel needs its row here, since Answer
// compares every call with it.
const ChannelRow kChannels[] = {
    {Vxi11Channel::Core, kCoreProgram, kVersion},
    {Vxi11Channel::Abort, kAbortProgram, kVersion},
    {Vxi11Channel::PortMapper, kPortMapperProgram, kPortMapperVersion},
};

// The client's time-out is cut to kMostWaitMs, so that a request for 4294967295 ms, some 49 days,
// does not keep a connection's thread waiting that long.
Clock::time_point DeadlineAfter(std::uint32_t milliseconds)
{
    return Clock::now() + std::chrono::milliseconds(std::min(milliseconds, Vxi11Service::kMostWaitMs));
}

// The arguments as their struct; false, with the RPC's "garbage arguments",
// when they are not exactly that.
template <typename T>
bool Arguments(const std::string& bytes, T& value, AcceptStatus& status)
{
    if (Decoded(bytes, value))
        return true;
    status = AcceptStatus::GarbageArguments;
    return false;
}

// For the procedures whose reply is an error code and nothing more.
std::string ErrorOnly(std::int32_t error) { return Encoded(DeviceError{error}); }

// A GPIB address 0..30 that is the whole text, in two digits at most.
bool AddressNumber(const std::string& text, int& value)
{
    return text.size() <= 2 && talvane_common::WholeNumber(text, 0, kMostAddress, value);
}

std::string Lower(std::string text)
{
    // tolower is undefined for negative values, which a plain char above 0x7F can have, hence the
    // cast to unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Answer looks a call up by channel and procedure together, so the same number can mean different
// things on different channels. A core procedure with no row is answered as unavailable, whereas
// the Unsupported rows give a VXI-11 error inside a successful RPC reply.
const Vxi11Service::ProcedureRow Vxi11Service::kProcedures[] = {
    {Vxi11Channel::Core, kNull, &Vxi11Service::Nothing},
    {Vxi11Channel::Core, kCreateLink, &Vxi11Service::CreateLink},
    {Vxi11Channel::Core, kDeviceWrite, &Vxi11Service::Write},
    {Vxi11Channel::Core, kDeviceRead, &Vxi11Service::Read},
    {Vxi11Channel::Core, kDeviceReadStb, &Vxi11Service::ReadStatusByte},
    {Vxi11Channel::Core, kDeviceTrigger, &Vxi11Service::Acknowledge},
    {Vxi11Channel::Core, kDeviceClear, &Vxi11Service::Clear},
    {Vxi11Channel::Core, kDeviceRemote, &Vxi11Service::Acknowledge},
    {Vxi11Channel::Core, kDeviceLocal, &Vxi11Service::Acknowledge},
    {Vxi11Channel::Core, kDeviceLock, &Vxi11Service::Lock},
    {Vxi11Channel::Core, kDeviceUnlock, &Vxi11Service::Unlock},
    {Vxi11Channel::Core, kDeviceEnableSrq, &Vxi11Service::Unsupported},
    {Vxi11Channel::Core, kDeviceDocmd, &Vxi11Service::UnsupportedCommand},
    {Vxi11Channel::Core, kDestroyLink, &Vxi11Service::DestroyLink},
    {Vxi11Channel::Core, kCreateIntrChan, &Vxi11Service::Unsupported},
    {Vxi11Channel::Core, kDestroyIntrChan, &Vxi11Service::Unsupported},
    {Vxi11Channel::Abort, kNull, &Vxi11Service::Nothing},
    {Vxi11Channel::Abort, kDeviceAbort, &Vxi11Service::Abort},
    {Vxi11Channel::PortMapper, kNull, &Vxi11Service::Nothing},
    {Vxi11Channel::PortMapper, kGetPort, &Vxi11Service::GetPort},
};

void Vxi11Service::SetPorts(unsigned short core, unsigned short abort)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_corePort = core;
    m_abortPort = abort;
}

std::string Vxi11Service::Answer(Vxi11Channel channel, unsigned connection, const std::string& record)
{
    RpcCall call;
    if (!DecodeCall(record, call))
        return std::string();
    if (call.rpcVersion != 2)
        return RpcVersionDenied(call.xid);
    if (call.auth != AuthStatus::Ok)
        return AuthDenied(call.xid, call.auth);
    const ChannelRow* served = nullptr;
    for (const ChannelRow& row : kChannels)
        if (row.channel == channel)
            served = &row;
    if (call.program != served->program)
        return AcceptedReply(call.xid, AcceptStatus::ProgramUnavailable);
    if (call.version != served->version)
        return AcceptedReply(call.xid, AcceptStatus::ProgramMismatch, std::string(), served->version, served->version);
    for (const ProcedureRow& row : kProcedures) {
        if (row.channel != channel || row.procedure != call.procedure)
            continue;
        AcceptStatus status = AcceptStatus::Success;
        const std::string results = (this->*row.handler)(connection, call.arguments, status);
        return AcceptedReply(call.xid, status, results);
    }
    return AcceptedReply(call.xid, AcceptStatus::ProcedureUnavailable);
}

void Vxi11Service::Disconnected(unsigned connection)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto link = m_links.begin(); link != m_links.end();) {
        if (link->second.connection != connection) {
            ++link;
            continue;
        }
        Release(link->first);
        WakeLink(link->first);
        link = m_links.erase(link);
    }
}

void Vxi11Service::Stop()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_stop.store(true);
    for (const auto& waiting : m_waiting)
        waiting.second->Wake();
}

std::size_t Vxi11Service::Links()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_links.size();
}

std::size_t Vxi11Service::Waiters()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_waiting.size();
}

// "inst0" is the instrument at m_instrument. "gpib0,5" gives primary 5, and "gpib0,5,12" adds
// secondary 12. Case does not matter. "gpib0,31", "gpib0,5," and "gpib0,5,1,2" are refused, and
// address is then left unchanged.
bool Vxi11Service::AddressOf(const std::string& device, GpibAddress& address) const
{
    const std::string name = Lower(device);
    if (name == "inst0") {
        address = GpibAddress{m_instrument, -1};
        return true;
    }
    const std::string board = "gpib0,";
    if (name.compare(0, board.size(), board) != 0)
        return false;
    const std::string rest = name.substr(board.size());
    const std::size_t comma = rest.find(',');
    GpibAddress parsed;
    if (!AddressNumber(rest.substr(0, comma), parsed.primary))
        return false;
    if (comma != std::string::npos && !AddressNumber(rest.substr(comma + 1), parsed.secondary))
        return false;
    address = parsed;
    return true;
}

// The caller must hold m_lock, and the pointer may be used only while the link stays in m_links.
// After a wait, which lets go of the lock, it must be looked up again.
Vxi11Service::Link* Vxi11Service::Find(std::int32_t lid)
{
    const auto found = m_links.find(lid);
    return found == m_links.end() ? nullptr : &found->second;
}

std::size_t Vxi11Service::LinksOf(unsigned connection) const
{
    return static_cast<std::size_t>(std::count_if(m_links.begin(), m_links.end(), [connection](const auto& link) {
        return link.second.connection == connection;
    }));
}

Vxi11Service::Waiting::Waiting(Vxi11Service& service, std::int32_t lid)
    : m_service(service), m_lid(lid), m_inLine(false), m_line()
{
    m_service.m_waiting.emplace(lid, this);
}

Vxi11Service::Waiting::Waiting(Vxi11Service& service, std::int32_t lid, const GpibAddress& line)
    : m_service(service), m_lid(lid), m_inLine(true), m_line(line)
{
    m_service.m_waiting.emplace(lid, this);
    m_service.m_lines[line].push_back(this);
}

Vxi11Service::Waiting::~Waiting()
{
    const auto listed = m_service.m_waiting.equal_range(m_lid);
    for (auto entry = listed.first; entry != listed.second; ++entry) {
        if (entry->second == this) {
            m_service.m_waiting.erase(entry);
            break;
        }
    }
    if (!m_inLine)
        return;
    const auto line = m_service.m_lines.find(m_line);
    if (line == m_service.m_lines.end())
        return;
    std::deque<Waiting*>& queue = line->second;
    const bool first = !queue.empty() && queue.front() == this;
    queue.erase(std::remove(queue.begin(), queue.end(), this), queue.end());
    if (queue.empty()) {
        m_service.m_lines.erase(line);
        return;
    }
    // Its turn passes on when it leaves the device free.
    if (first && !m_taking && m_service.m_locks.count(m_line) == 0)
        queue.front()->Wake();
}

void Vxi11Service::WakeLink(std::int32_t lid)
{
    const auto listed = m_waiting.equal_range(lid);
    for (auto entry = listed.first; entry != listed.second; ++entry)
        entry->second->Wake();
}

void Vxi11Service::WakeLine(const GpibAddress& device)
{
    const auto line = m_lines.find(device);
    if (line != m_lines.end() && !line->second.empty())
        line->second.front()->Wake();
}

void Vxi11Service::Release(std::int32_t lid)
{
    for (auto held = m_locks.begin(); held != m_locks.end();) {
        if (held->second != lid) {
            ++held;
            continue;
        }
        const GpibAddress device = held->first;
        held = m_locks.erase(held);
        WakeLine(device);
    }
}

Vxi11Service::Link* Vxi11Service::Enter(std::unique_lock<std::mutex>& lock, std::int32_t lid, std::int32_t flags,
                                        std::uint32_t lockTimeoutMs, std::int32_t& error, bool taking)
{
    Link* link = Find(lid);
    if (!link) {
        error = kInvalidLinkId;
        return nullptr;
    }
    link->abort = false;
    const GpibAddress device = link->address;
    const auto free = [this, device, lid] {
        const auto holder = m_locks.find(device);
        return holder == m_locks.end() || holder->second == lid;
    };
    if (free())
        return link;
    if ((flags & kWaitLock) == 0 || Stopping()) {
        error = kDeviceLocked;
        return nullptr;
    }
    const Clock::time_point deadline = DeadlineAfter(lockTimeoutMs);
    Waiting waiting(*this, lid, device);
    for (;;) {
        waiting.Wait(lock, deadline);
        // The link may have gone while the lock was waited for.
        link = Find(lid);
        if (!link) {
            error = kInvalidLinkId;
            return nullptr;
        }
        if (free()) {
            waiting.Pass(taking);
            return link;
        }
        if (link->abort || Stopping() || Clock::now() >= deadline) {
            error = link->abort ? kAbort : kDeviceLocked;
            return nullptr;
        }
    }
}

std::string Vxi11Service::Nothing(unsigned, const std::string&, AcceptStatus&) { return std::string(); }

std::string Vxi11Service::CreateLink(unsigned connection, const std::string& arguments, AcceptStatus& status)
{
    CreateLinkParms parms;
    if (!Arguments(arguments, parms, status))
        return std::string();
    std::unique_lock<std::mutex> lock(m_lock);
    CreateLinkResp resp;
    resp.abortPort = m_abortPort;
    resp.maxRecvSize = kMaxRecvSize;
    GpibAddress address;
    if (!AddressOf(parms.device, address)) {
        resp.error = kInvalidAddress;
    } else if (m_links.size() >= kMostLinks || LinksOf(connection) >= kMostLinksPerConnection) {
        resp.error = kOutOfResources;
    } else if (!m_port.Present(address)) {
        resp.error = kDeviceNotAccessible;
    } else {
        while (m_links.count(m_nextLid) != 0 || m_nextLid <= 0)
            m_nextLid = m_nextLid >= std::numeric_limits<std::int32_t>::max() || m_nextLid <= 0 ? 1 : m_nextLid + 1;
        const std::int32_t lid = m_nextLid++;
        m_links[lid] = Link{connection, address, std::string(), false};
        std::int32_t error = kNoError;
        if (parms.lockDevice && !Enter(lock, lid, kWaitLock, parms.lockTimeout, error, true)) {
            m_links.erase(lid);
            resp.error = error == kInvalidLinkId ? kDeviceLocked : error;
        } else {
            if (parms.lockDevice)
                m_locks[address] = lid;
            resp.lid = lid;
        }
    }
    return Encoded(resp);
}

std::string Vxi11Service::Write(unsigned, const std::string& arguments, AcceptStatus& status)
{
    DeviceWriteParms parms;
    if (!Arguments(arguments, parms, status))
        return std::string();
    std::unique_lock<std::mutex> lock(m_lock);
    DeviceWriteResp resp;
    Link* link = Enter(lock, parms.lid, parms.flags, parms.lockTimeout, resp.error);
    if (!link)
        return Encoded(resp);
    // An overlong message is thrown away whole, so the next device_write on this link starts a new
    // one.
    if (link->message.size() + parms.data.size() > kMostMessage) {
        link->message.clear();
        resp.error = kOutOfResources;
        return Encoded(resp);
    }
    link->message += parms.data;
    // Parts without END only gather in the link, and the device sees the message in one piece.
    // Parts "VOL" and "T 5" with END on the second reach it as "VOLT 5".
    if ((parms.flags & kEndFlag) != 0) {
        const std::string message = std::move(link->message);
        link->message.clear();
        if (!message.empty()) {
            // A new message makes the device give up the reply it held.
            m_held.erase(link->address);
            if (!m_port.Write(link->address, message)) {
                resp.error = kIoError;
                return Encoded(resp);
            }
        }
    }
    resp.size = static_cast<std::uint32_t>(parms.data.size());
    return Encoded(resp);
}

std::string Vxi11Service::Read(unsigned, const std::string& arguments, AcceptStatus& status)
{
    DeviceReadParms parms;
    if (!Arguments(arguments, parms, status))
        return std::string();
    std::unique_lock<std::mutex> lock(m_lock);
    DeviceReadResp resp;
    Link* link = Enter(lock, parms.lid, parms.flags, parms.lockTimeout, resp.error);
    if (!link)
        return Encoded(resp);
    const std::size_t most = std::min<std::size_t>(parms.requestSize, kMostData);
    if (most == 0) {
        resp.reason = kReasonRequestCount;
        return Encoded(resp);
    }
    const Clock::time_point deadline = DeadlineAfter(parms.ioTimeout);
    const GpibAddress address = link->address;
    std::optional<Waiting> waiting;
    for (;;) {
        Held& held = m_held[address];
        if (held.bytes.empty()) {
            std::string part;
            bool end = false;
            if (m_port.Read(address, most, part, end))
                held = Held{part, end};
        }
        if (!held.bytes.empty())
            break;
        m_held.erase(address);
        link = Find(parms.lid);
        if (!link || link->abort || Stopping()) {
            resp.error = link ? kAbort : kInvalidLinkId;
            return Encoded(resp);
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            resp.error = kIoTimeout;
            return Encoded(resp);
        }
        if (!waiting)
            waiting.emplace(*this, parms.lid);
        waiting->Wait(lock, std::min(deadline, now + kReadSlice));
    }
    Held& held = m_held[address];
    std::size_t count = std::min(most, held.bytes.size());
    if ((parms.flags & kTermCharSet) != 0) {
        const std::size_t at = held.bytes.find(static_cast<char>(parms.termChar & 0xFF));
        if (at != std::string::npos && at < count) {
            count = at + 1;
            resp.reason |= kReasonTermChar;
        }
    }
    resp.data = held.bytes.substr(0, count);
    held.bytes.erase(0, count);
    if (count == parms.requestSize)
        resp.reason |= kReasonRequestCount;
    if (held.bytes.empty()) {
        if (held.end)
            resp.reason |= kReasonEnd;
        m_held.erase(address);
    }
    return Encoded(resp);
}

// False means only that the arguments did not decode. True can still come with a null link, and
// error then says why. The lock is handed to the caller, which keeps link usable until the handler
// returns.
bool Vxi11Service::EnterGeneric(const std::string& arguments, AcceptStatus& status, std::unique_lock<std::mutex>& lock,
                                Link*& link, std::int32_t& error)
{
    DeviceGenericParms parms;
    if (!Arguments(arguments, parms, status))
        return false;
    lock = std::unique_lock<std::mutex>(m_lock);
    link = Enter(lock, parms.lid, parms.flags, parms.lockTimeout, error);
    return true;
}

std::string Vxi11Service::ReadStatusByte(unsigned, const std::string& arguments, AcceptStatus& status)
{
    std::unique_lock<std::mutex> lock;
    Link* link = nullptr;
    DeviceReadStbResp resp;
    if (!EnterGeneric(arguments, status, lock, link, resp.error))
        return std::string();
    // A negative status byte from the port is a failure and becomes kIoError. When Enter gave no
    // link, its error stands.
    const int statusByte = link ? m_port.StatusByte(link->address) : 0;
    if (link && statusByte < 0)
        resp.error = kIoError;
    // Bytes of a reply taken from the device and not yet read are still the device's message.
    if (link && statusByte >= 0)
        resp.stb = static_cast<std::uint32_t>(statusByte | (m_held.count(link->address) != 0 ? kMessageAvailable : 0)) & 0xFF;
    return Encoded(resp);
}

// Serves trigger, remote and local: nothing is passed to the device, and the call succeeds if the
// device is present.
std::string Vxi11Service::Acknowledge(unsigned, const std::string& arguments, AcceptStatus& status)
{
    std::unique_lock<std::mutex> lock;
    Link* link = nullptr;
    std::int32_t error = kNoError;
    if (!EnterGeneric(arguments, status, lock, link, error))
        return std::string();
    if (link && !m_port.Present(link->address))
        error = kIoError;
    return ErrorOnly(error);
}

std::string Vxi11Service::Clear(unsigned, const std::string& arguments, AcceptStatus& status)
{
    std::unique_lock<std::mutex> lock;
    Link* link = nullptr;
    std::int32_t error = kNoError;
    if (!EnterGeneric(arguments, status, lock, link, error))
        return std::string();
    if (!link)
        return ErrorOnly(error);
    const GpibAddress address = link->address;
    // If the device cannot be cleared, the held reply and the gathered parts are kept.
    if (!m_port.Clear(address))
        return ErrorOnly(kIoError);
    // The device has dropped its input and its output.
    m_held.erase(address);
    // Parts gathered by other links to the same device go too, or their next END would send the
    // tail of a message begun before the clear. Addresses have to be compared by < in both
    // directions: neither less means equal.
    for (auto& entry : m_links)
        if (!(entry.second.address < address) && !(address < entry.second.address))
            entry.second.message.clear();
    return ErrorOnly(kNoError);
}

std::string Vxi11Service::Lock(unsigned, const std::string& arguments, AcceptStatus& status)
{
    DeviceLockParms parms;
    if (!Arguments(arguments, parms, status))
        return std::string();
    std::unique_lock<std::mutex> lock(m_lock);
    std::int32_t error = kNoError;
    const Link* link = Enter(lock, parms.lid, parms.flags, parms.lockTimeout, error, true);
    if (link)
        m_locks[link->address] = parms.lid;
    return ErrorOnly(error);
}

std::string Vxi11Service::Unlock(unsigned, const std::string& arguments, AcceptStatus& status)
{
    DeviceLink parms;
    if (!Arguments(arguments, parms, status))
        return std::string();
    std::lock_guard<std::mutex> lock(m_lock);
    const Link* link = Find(parms.lid);
    if (!link)
        return ErrorOnly(kInvalidLinkId);
    const auto holder = m_locks.find(link->address);
    // Only the holder can unlock: a device locked by another link gives the same error as one that
    // is not locked.
    if (holder == m_locks.end() || holder->second != parms.lid)
        return ErrorOnly(kNoLockHeld);
    Release(parms.lid);
    return ErrorOnly(kNoError);
}

std::string Vxi11Service::DestroyLink(unsigned, const std::string& arguments, AcceptStatus& status)
{
    DeviceLink parms;
    if (!Arguments(arguments, parms, status))
        return std::string();
    std::lock_guard<std::mutex> lock(m_lock);
    if (!Find(parms.lid))
        return ErrorOnly(kInvalidLinkId);
    Release(parms.lid);
    WakeLink(parms.lid);
    m_links.erase(parms.lid);
    return ErrorOnly(kNoError);
}

// The arguments are not decoded, so even malformed ones get this answer.
std::string Vxi11Service::Unsupported(unsigned, const std::string&, AcceptStatus&)
{
    return ErrorOnly(kOperationNotSupported);
}

// device_docmd's reply has a data string after the error, so a bare error code would not decode as
// one.
std::string Vxi11Service::UnsupportedCommand(unsigned, const std::string&, AcceptStatus&)
{
    return Encoded(DeviceDocmdResp{kOperationNotSupported, std::string()});
}

std::string Vxi11Service::Abort(unsigned, const std::string& arguments, AcceptStatus& status)
{
    DeviceLink parms;
    if (!Arguments(arguments, parms, status))
        return std::string();
    std::lock_guard<std::mutex> lock(m_lock);
    Link* link = Find(parms.lid);
    if (!link)
        return ErrorOnly(kInvalidLinkId);
    link->abort = true;
    WakeLink(parms.lid);
    return ErrorOnly(kNoError);
}

std::string Vxi11Service::GetPort(unsigned, const std::string& arguments, AcceptStatus& status)
{
    Mapping mapping;
    if (!Arguments(arguments, mapping, status))
        return std::string();
    std::lock_guard<std::mutex> lock(m_lock);
    PortResult result;
    // Anything but TCP and version 1 of the two VXI-11 programs is answered with port 0, the port
    // mapper's own program included.
    if (mapping.protocol == kTcp && mapping.version == kVersion) {
        if (mapping.program == kCoreProgram)
            result.port = m_corePort;
        else if (mapping.program == kAbortProgram)
            result.port = m_abortPort;
    }
    return Encoded(result);
}

}  // namespace talvane_net
