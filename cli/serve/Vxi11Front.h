#pragma once
// talvane serve --protocol vxi11: the simulated tester as a VXI-11 instrument
// (TCPIP::host::inst0::INSTR) and as the device at its address behind a
// VXI-11 gateway (TCPIP::host::gpib0,N::INSTR): the server of net/ over the
// bus port that every session of talvane serve shares. The core channel
// listens on the --port, the abort channel on a port the system picks, and
// the port mapper on --portmapper-port (111; 0 serves none); where a port
// mapper (rpcbind) holds that port already, the core channel is registered
// with it instead, and taken back as the server stops.

#include "Front.h"
#include "Protocols.h"

#include <memory>

namespace talvane_cli {

class Vxi11Front : public Front {
public:
    static constexpr int kCorePort = 1024;
    static constexpr int kPortMapperPort = 111;

    explicit Vxi11Front(const SessionContext& context);
    ~Vxi11Front() override;
    Vxi11Front(const Vxi11Front&) = delete;
    Vxi11Front& operator=(const Vxi11Front&) = delete;

    // A port mapper that cannot listen names --portmapper-port in the error.
    bool Listen(const FrontAddress& address, std::string& error) override;
    // The core channel's line, and the port mapper's when it serves one or
    // registered with the system's.
    std::vector<std::string> Listening(const std::string& address) const override;
    void Run(Server& server, const talvane_net::Socket* handset) override;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

}  // namespace talvane_cli
