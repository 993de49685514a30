// talvane serve's VXI-11 server over the shared bus port.

#include "Vxi11Front.h"

#include "Server.h"
#include "StopSignal.h"

#include <net/HostPort.h>
#include <net/Vxi11Server.h>
#include <net/Vxi11Service.h>

#include <cstdio>
#include <mutex>
#include <thread>

namespace talvane_cli {
namespace {

using talvane_net::GpibAddress;

// The simulated bus as the VXI-11 service reaches it: each call under the
// bus port's lock, as one driver call of a session. The simulated bus takes
// a secondary address as the device at the primary one.
class BusDevices : public talvane_net::Vxi11DevicePort {
public:
    explicit BusDevices(BusPort& port) : m_port(port) {}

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

struct Vxi11Front::Parts {
    Parts(BusPort& port, int testerAddress) : devices(port), service(devices, testerAddress), server(service, Log) {}

    BusDevices devices;
    talvane_net::Vxi11Service service;
    talvane_net::Vxi11Server server;
};

Vxi11Front::Vxi11Front(const SessionContext& context) : m_parts(new Parts(context.port, context.address)) {}

Vxi11Front::~Vxi11Front() = default;

bool Vxi11Front::Listen(const FrontAddress& address, std::string& error)
{
    std::string failed;
    const talvane_net::SocketResult result =
        m_parts->server.Listen(address.listen, static_cast<unsigned short>(address.port),
                               address.portMapperPort > 0 ? address.portMapperPort : -1, failed);
    if (result.Ok())
        return true;
    error = result.text + " (the " + failed + ")";
    if (failed == "port mapper")
        error += "; --portmapper-port N names another port, 0 none (clients then name the core port)";
    return false;
}

std::vector<std::string> Vxi11Front::Listening(const std::string& address) const
{
    std::vector<std::string> lines{"listening on " + talvane_net::JoinHostPort(address, m_parts->server.CorePort()) + " (vxi11)"};
    if (m_parts->server.Mapping() == talvane_net::Vxi11Server::PortMapping::Own)
        lines.push_back("port mapper on " + talvane_net::JoinHostPort(address, m_parts->server.PortMapperPort()));
    else if (m_parts->server.Mapping() == talvane_net::Vxi11Server::PortMapping::Registered)
        lines.push_back("port mapper on " + m_parts->server.RegisteredWith() +
                        " (the system's; the core channel registered with it until the server stops)");
    return lines;
}

void Vxi11Front::Run(Server& server, const talvane_net::Socket* handset)
{
    // The handset's interface on the server, on a thread of its own beside
    // the VXI-11 server; that server then says it stopped.
    std::thread handsetServer;
    if (handset)
        handsetServer = std::thread([&server, handset] { server.Run(*handset, HandsetProtocol(), nullptr); });
    m_parts->server.Run(&StopAsked);
    if (handsetServer.joinable())
        handsetServer.join();
    else
        Log("stopped");
}

}  // namespace talvane_cli
