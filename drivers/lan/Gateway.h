#pragma once
// The LAN face's VXI-11 side (TALVANE_LAN_PROTOCOL=vxi11): each descriptor of
// the face's table holds a link of its own to its device behind the gateway,
// made at its first transfer with the settings of that moment, made again at
// the next transfer after it was lost, and destroyed by ibonl(ud, 0). The
// device is TALVANE_LAN_DEVICE when set, else "gpib0,PAD" ("gpib0,PAD,SAD-96"
// with a secondary address). What a failed call leaves the host in iberr is
// one table (IberrOf), which docs/vxi11.md gives too.

#include "Adapter.h"
#include "LanSettings.h"

#include <net/Vxi11Link.h>

#include <cstddef>
#include <memory>
#include <string>

namespace talvane_lan {

// The NI-488.2 error of a link's failure, and whether TIMO goes with it.
struct LinkError {
    int iberr = 0;
    bool timo = false;
};
LinkError IberrOf(const talvane_net::LinkResult& result);

// The VXI-11 device name of a descriptor's device.
std::string DeviceName(const Settings& settings, const Device& device);

// A descriptor's link, none until its first transfer. Each call shares the
// time-out it is given between the link's making and its transfer.
class GatewayLink {
public:
    // One message; written counts what the gateway took.
    // The gateway's name is looked up through names, as the link is made.
    talvane_net::LinkResult Write(const Device& device, const Settings& settings, talvane_net::Resolver& names,
                                  const std::string& message, long timeoutMs, std::size_t& written);
    // Up to count bytes of the device's reply.
    talvane_net::LinkResult Read(const Device& device, const Settings& settings, talvane_net::Resolver& names,
                                 char* buffer, std::size_t count, long timeoutMs, Delivery& delivery);
    // destroy_link, within the time-out; none when there is no link.
    void Close(long timeoutMs);

private:
    // The open link, made now when there is none.
    talvane_net::Vxi11Link* Linked(const Device& device, const Settings& settings, talvane_net::Resolver& names,
                                   long timeoutMs, talvane_net::LinkResult& result);

    std::unique_ptr<talvane_net::Vxi11Link> m_link;
};

}  // namespace talvane_lan
