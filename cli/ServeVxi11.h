#pragma once
// talvane serve --protocol vxi11: the simulated tester as a VXI-11 instrument
// (TCPIP::host::inst0::INSTR) and as the device at its address behind a
// VXI-11 gateway (TCPIP::host::gpib0,N::INSTR): the server of net/ over the
// bus port that every session of talvane serve shares. The core channel
// listens on the --port, the abort channel on a port the system picks, and
// the port mapper on --portmapper-port (111; 0 serves none).

#include "ServeSession.h"

#include <Socket.h>

#include <functional>
#include <memory>
#include <string>

namespace talvane_cli {

class Vxi11Front {
public:
    static constexpr int kCorePort = 1024;
    static constexpr int kPortMapperPort = 111;

    Vxi11Front(BusPort& port, int testerAddress);
    ~Vxi11Front();
    Vxi11Front(const Vxi11Front&) = delete;
    Vxi11Front& operator=(const Vxi11Front&) = delete;

    // Listens on the address; portMapperPort 0 for none. False with the one
    // line to say (a port mapper that cannot listen names --portmapper-port).
    bool Listen(const std::string& address, int corePort, int portMapperPort, std::string& error);
    unsigned short CorePort() const;
    // 0 when it serves none.
    unsigned short PortMapperPort() const;
    // Serves until stopping() is true.
    void Run(const std::function<bool()>& stopping);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

}  // namespace talvane_cli
