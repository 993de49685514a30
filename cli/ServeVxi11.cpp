// talvane serve's VXI-11 server over the shared bus port.

#include "ServeVxi11.h"

#include <Vxi11Server.h>
#include <Vxi11Service.h>

#include <cstdio>
#include <mutex>

namespace talvane_cli {
namespace {

using talvane_net::GpibAddress;

// The simulated bus as the VXI-11 service reaches it: each call under the
// bus port's lock, as one driver call of a session. The simulated bus takes
// a secondary address as the device at the primary one.
class BusDevices : public talvane_net::Vxi11DevicePort {
public:
    explicit BusDevices(BusPort& port) : m_port(port) {}

    // The lock is taken inside StatusByte. Taking it here as well would deadlock, since std::mutex
    // does not nest. Poll gives -1 for no device, so a status byte of 0 still counts as present.
    bool Present(const GpibAddress& address) override { return StatusByte(address) >= 0; }
    bool Write(const GpibAddress& address, const std::string& message) override
    {
        std::lock_guard<std::mutex> lock(m_port.Lock());
        return m_port.Send(address.primary, message);
    }
    bool Read(const GpibAddress& address, std::size_t most, std::string& bytes, bool& end) override
    {
        std::lock_guard<std::mutex> lock(m_port.Lock());
        return m_port.Take(address.primary, most, bytes, end);
    }
    int StatusByte(const GpibAddress& address) override
    {
        std::lock_guard<std::mutex> lock(m_port.Lock());
        return m_port.Poll(address.primary);
    }
    bool Clear(const GpibAddress& address) override
    {
        std::lock_guard<std::mutex> lock(m_port.Lock());
        return m_port.Clear(address.primary);
    }

private:
    BusPort& m_port;
};

void Log(const std::string& text)
{
    std::fprintf(stderr, "talvane serve: %s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace

// Each member is built from the one above it. Members are constructed in the order declared here,
// whatever the initializer list says, and destroyed in reverse, so the server goes before the
// service and the service before the devices.
struct Vxi11Front::Parts {
    Parts(BusPort& port, int testerAddress) : devices(port), service(devices, testerAddress), server(service, Log) {}

    BusDevices devices;
    talvane_net::Vxi11Service service;
    talvane_net::Vxi11Server server;
};

Vxi11Front::Vxi11Front(BusPort& port, int testerAddress) : m_parts(new Parts(port, testerAddress)) {}

// Defined here because the unique_ptr's deleter needs the complete Parts, which the header only
// declares.
Vxi11Front::~Vxi11Front() = default;

bool Vxi11Front::Listen(const std::string& address, int corePort, int portMapperPort, std::string& error)
{
    // The server puts the name of the listener that could not start here; it becomes part of the
    // error line below.
    std::string failed;
    // The cast keeps only the low 16 bits, so corePort must already lie in 0 to 65535. A port
    // mapper port of 0 or less goes to the server as -1: 111 stays 111, 0 becomes -1.
    const talvane_driver::SocketResult result = m_parts->server.Listen(
        address, static_cast<unsigned short>(corePort), portMapperPort > 0 ? portMapperPort : -1, failed);
    if (result.Ok())
        return true;
    error = "the " + failed + ": " + result.text;
    // The hint hangs on the server's exact wording "port mapper"; if that name changes there, the
    // hint silently disappears.
    if (failed == "port mapper")
        error += "; --portmapper-port N names another port, 0 none (clients then name the core port)";
    return false;
}

unsigned short Vxi11Front::CorePort() const { return m_parts->server.CorePort(); }

unsigned short Vxi11Front::PortMapperPort() const { return m_parts->server.PortMapperPort(); }

void Vxi11Front::Run(const std::function<bool()>& stopping) { m_parts->server.Run(stopping); }

}  // namespace talvane_cli
