#pragma once
// The manager's link for the exchanges with the tester: straight onto its
// device, with the device's own failure handling (a failed write or plain
// read takes the descriptor off line; a failed query does not).

#include "GpibDevice.h"

#include <src/exchange/Link.h>

namespace talvane {

class DeviceLink {
public:
    explicit DeviceLink(CGpibDevice& device) : m_device(device) {}

    bool Write(const char* line) { return m_device.Write(line); }
    bool Read(char* reply, int size) { return m_device.Read(reply, size); }
    bool Query(const char* line, char* reply, int count)
    {
        return m_device.QueryLen(line, reply, count) == 1;
    }

private:
    CGpibDevice& m_device;
};

}  // namespace talvane
