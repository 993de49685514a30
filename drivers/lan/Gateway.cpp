// The LAN face's links to a VXI-11 gateway, and the gateway's errors as iberr.

#include "Gateway.h"

#include <common/Ni488Codes.h>
#include <common/Deadline.h>
#include <net/Vxi11.h>

namespace talvane_lan {
namespace {

using talvane_net::LinkResult;
using talvane_net::LinkStatus;
using namespace talvane_net::vxi11;

constexpr int kSecondaryBase = 96;

struct ErrorRow {
    std::int32_t vxi11;
    LinkError error;
};

// A gateway's error code: the nearest NI-488.2 error.
const ErrorRow kErrors[] = {
    {kIoTimeout, {talvane_common::EABO, true}},          // the device sent nothing within the time-out
    {kAbort, {talvane_common::EABO, false}},             // the transfer was aborted
    {kDeviceLocked, {talvane_common::EABO, false}},      // another client holds the device
    {kDeviceNotAccessible, {talvane_common::ENOL, false}},  // no device there
    {kInvalidAddress, {talvane_common::ENOL, false}},    // no such device name
    {kIoError, {talvane_common::ENOL, false}},           // the bus transfer failed: nobody listened
    {kInvalidLinkId, {talvane_common::ENOL, false}},     // the gateway forgot the link
    {kParameterError, {talvane_common::EARG, false}},
    {kOperationNotSupported, {talvane_common::ECAP, false}},
    {kChannelNotEstablished, {talvane_common::ECAP, false}},
    {kOutOfResources, {talvane_common::EDVR, false}},    // the gateway has no link left
};

// A link the gateway no longer knows is made again at the next call.
LinkResult Forgotten(talvane_net::Vxi11Link& link, const LinkResult& result)
{
    if (result.status == LinkStatus::DeviceError && result.error == kInvalidLinkId)
        link.Drop();
    return result;
}

}  // namespace

LinkError IberrOf(const LinkResult& result)
{
    if (result.status == LinkStatus::TimedOut)
        return LinkError{talvane_common::EABO, true};
    if (result.status == LinkStatus::Lost)
        return LinkError{talvane_common::ENOL, false};
    for (const ErrorRow& row : kErrors)
        if (row.vxi11 == result.error)
            return row.error;
    return LinkError{talvane_common::EDVR, false};  // any other code of the gateway
}

std::string DeviceName(const Settings& settings, const Device& device)
{
    if (!settings.device.empty())
        return settings.device;
    std::string name = "gpib0," + std::to_string(device.pad);
    if (device.sad != 0)
        name += "," + std::to_string(device.sad - kSecondaryBase);
    return name;
}

talvane_net::Vxi11Link* GatewayLink::Linked(const Device& device, const Settings& settings,
                                            talvane_net::Resolver& names, long timeoutMs, LinkResult& result)
{
    if (!m_link)
        m_link.reset(new talvane_net::Vxi11Link);
    if (!m_link->IsOpen())
        result = m_link->Open(names, settings.host, settings.port, DeviceName(settings, device), timeoutMs);
    return result.Ok() ? m_link.get() : nullptr;
}

LinkResult GatewayLink::Write(const Device& device, const Settings& settings, talvane_net::Resolver& names,
                              const std::string& message, long timeoutMs, std::size_t& written)
{
    written = 0;
    const talvane_common::Deadline end(timeoutMs);
    LinkResult result;
    talvane_net::Vxi11Link* link = Linked(device, settings, names, end.LeftMs(), result);
    return link ? Forgotten(*link, link->Write(message, end.LeftMs(), written)) : result;
}

LinkResult GatewayLink::Read(const Device& device, const Settings& settings, talvane_net::Resolver& names,
                             char* buffer, std::size_t count, long timeoutMs, Delivery& delivery)
{
    delivery = Delivery();
    const talvane_common::Deadline end(timeoutMs);
    LinkResult result;
    talvane_net::Vxi11Link* link = Linked(device, settings, names, end.LeftMs(), result);
    if (!link)
        return result;
    std::string bytes;
    result = Forgotten(*link, link->Read(count, end.LeftMs(), bytes, delivery.end));
    delivery.count = bytes.copy(buffer, count);
    return result;
}

void GatewayLink::Close(long timeoutMs)
{
    if (m_link)
        m_link->Close(timeoutMs);
    m_link.reset();
}

}  // namespace talvane_lan
