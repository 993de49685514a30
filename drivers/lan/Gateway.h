#pragma once
// The LAN face's VXI-11 side (TALVANE_LAN_PROTOCOL=vxi11): each descriptor
// has a link of its own to its device behind the gateway, made at its first
// transfer with the settings of that moment, made again at the next transfer
// after it was lost, and destroyed by ibonl(ud, 0). The device is
// TALVANE_LAN_DEVICE when set, else "gpib0,PAD" ("gpib0,PAD,SAD-96" with a
// secondary address). What a failed call leaves the host in iberr is one
// table (IberrOf), which the README gives too.

#include "Adapter.h"
#include "LanSettings.h"

#include <Vxi11Link.h>

#include <map>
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

class Gateway {
public:
    // One message; written counts what the gateway took.
    talvane_net::LinkResult Write(int ud, const Device& device, const Settings& settings, const std::string& message,
                                  long timeoutMs, std::size_t& written);
    // Up to count bytes of the device's reply.
    talvane_net::LinkResult Read(int ud, const Device& device, const Settings& settings, char* buffer,
                                 std::size_t count, long timeoutMs, Delivery& delivery);
    // destroy_link for the descriptor, within the time-out.
    void Close(int ud, long timeoutMs);

private:
    // The descriptor's open link, made now when it has none.
    talvane_net::Vxi11Link* Linked(int ud, const Device& device, const Settings& settings, long timeoutMs,
                                   talvane_net::LinkResult& result);

    std::map<int, std::unique_ptr<talvane_net::Vxi11Link>> m_links;
};

}  // namespace talvane_lan
