#pragma once
// The demo against a station on the network (talvane demo --station): the
// simulated handset's own test interface at the address talvane serve gives it
// with --handset-port, one request a line ("PCL 7", answered "OK"), and the
// host's steady clock in place of the station's bus clock.

#include <net/Socket.h>

#include <string>

namespace talvane_cli {

class RemoteHandset {
public:
    // Connects to HOST:PORT; false with the reason when it cannot.
    bool Connect(const std::string& hostPort, std::string& error);
    // Sets the power control level the handset transmits at; a request that
    // is not answered "OK" is told on standard error.
    void Level(long powerControlLevel);

private:
    talvane_net::Socket m_socket;
    std::string m_where;
};

// Milliseconds of the host's steady clock since the first call.
unsigned long long HostNow();
// Sleeps for real.
void HostPass(unsigned long milliseconds);

}  // namespace talvane_cli
