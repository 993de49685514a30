// The bus port's NI-488.2 calls on the station's bus.

#include "BusPort.h"

#include <common/Ni488Codes.h>
#include <common/TimeoutCodes.h>

#include <algorithm>
#include <vector>

namespace talvane_cli {
namespace {

using talvane_common::kEnd;
using talvane_common::kErr;
using talvane_common::kMessageAvailable;
constexpr int kBusTimeout = talvane_common::kLibraryTimeoutCode;  // as the library opens the tester
constexpr std::size_t kReadPart = 64 * 1024;

bool HasReply(int statusByte) { return statusByte >= 0 && (statusByte & kMessageAvailable) != 0; }

}  // namespace

BusPort::~BusPort()
{
    for (const auto& entry : m_descriptors)
        m_bus.ibonl(entry.second, 0);
}

int BusPort::Descriptor(int address)
{
    const auto found = m_descriptors.find(address);
    if (found != m_descriptors.end())
        return found->second;
    // A failed open is not kept in the map, so the next call for that address tries again.
    const int ud = m_bus.ibdev(0, address, 0, kBusTimeout, 1, 0);
    if (ud > 0)
        m_descriptors[address] = ud;
    return ud;
}

bool BusPort::Send(int address, const std::string& message)
{
    const int ud = Descriptor(address);
    if (ud <= 0)
        return false;
    return (m_bus.ibwrt(ud, message.data(), static_cast<long>(message.size())) & kErr) == 0;
}

int BusPort::Poll(int address) { return m_bus.serialPoll(address); }

bool BusPort::Take(int address, std::size_t most, std::string& bytes, bool& end)
{
    bytes.clear();
    end = false;
    // A read of a device that holds nothing would wait out the bus time-out.
    const int ud = HasReply(Poll(address)) ? Descriptor(address) : -1;
    if (ud <= 0 || most == 0)
        return false;
    // One part at a time into the port's own buffer, made once: a reply
    // costs what it holds, not the most a reply may hold.
    const std::size_t part = std::min(most, kReadPart);
    if (m_buffer.size() < part)
        m_buffer.resize(kReadPart);
    const int status = m_bus.ibrd(ud, m_buffer.data(), static_cast<long>(part));
    const long count = *m_bus.ibcntl;
    if ((status & kErr) != 0 || count <= 0)
        return false;
    bytes.assign(m_buffer.data(), static_cast<std::size_t>(count));
    end = (status & kEnd) != 0;
    return true;
}

std::string BusPort::TakeReply(int address, std::size_t most)
{
    std::string reply;
    std::string part;
    bool end = false;
    while (!end && reply.size() < most && Take(address, most - reply.size(), part, end))
        reply += part;
    return reply;
}

bool BusPort::Clear(int address) { return m_bus.deviceClear(address) != 0; }

}  // namespace talvane_cli
