// The first answer of a station on the network, bounded.

#include "StationProbe.h"

#include <common/AdapterVersion.h>
#include <serial/Controller.h>
#include <common/Deadline.h>
#include <net/HostPort.h>
#include <net/Resolver.h>
#include <net/RpcClient.h>
#include <net/Socket.h>
#include <net/Vxi11.h>

namespace talvane_cli {
namespace {

namespace vxi11 = talvane_net::vxi11;

// A Prologix-style adapter answers ++ver with one line of printable text of
// its own; anything else (an endless stream, binary bytes, a line too long)
// is no answer, and no more of it is read than the longest answer and one.
bool AdapterAnswers(const std::string& host, unsigned short port, const talvane_common::Deadline& time,
                    std::string& why, bool& refused)
{
    talvane_net::Socket socket;
    talvane_net::SocketResult result = talvane_net::Connect(host, port, time.LeftMs(), socket);
    if (result.Ok())
        result = talvane_net::SendAll(socket, std::string("++ver\n"), time.LeftMs());
    std::string received;
    talvane_common::VersionAnswer answer;
    while (result.Ok() && answer.state == talvane_common::VersionState::Partial) {
        char buffer[talvane_common::kMostVersionAnswer + 1];
        std::size_t got = 0;
        result = talvane_net::Receive(socket, buffer, sizeof buffer - received.size(), time.LeftMs(), got);
        received.append(buffer, got);
        answer = talvane_common::ParseVersionAnswer(received);
    }
    if (!result.Ok()) {
        why = result.text;
        refused = result.status == talvane_net::SocketStatus::Refused;
        return false;
    }
    if (answer.state != talvane_common::VersionState::Answered) {
        why = "its answer to ++ver is no version line: " + answer.why;
        return false;
    }
    return true;
}

// A VXI-11 core port answers the RPC null call.
bool CoreAnswers(const std::string& host, unsigned short port, const talvane_common::Deadline& time, std::string& why,
                 bool& refused)
{
    talvane_net::Resolver names;
    talvane_net::RpcClient client;
    talvane_net::LinkResult result = client.Connect(names, host, port, time.LeftMs());
    std::string results;
    if (result.Ok())
        result = client.Call(vxi11::kCoreProgram, vxi11::kVersion, vxi11::kNull, std::string(), time.LeftMs(), results);
    client.Close();
    why = result.text;
    refused = result.refused;
    return result.Ok();
}

}  // namespace

bool StationAnswers(const std::string& hostPort, const std::string& protocol, std::string& error)
{
    const talvane_common::Deadline time(kStationProbeMs);
    const bool vxi11 = protocol == "vxi11";
    std::string host;
    unsigned short port = 0;
    std::string why;
    bool refused = false;
    if (talvane_net::SplitHostPort(hostPort, host, port, why) &&
        (vxi11 ? CoreAnswers(host, port, time, why, refused) : AdapterAnswers(host, port, time, why, refused)))
        return true;
    const std::string station = vxi11 ? "a VXI-11 gateway's core port" : "a prologix adapter";
    // A refusal comes at once: nothing listens at that port, whatever its protocol.
    if (refused)
        error = "connection refused by " + hostPort + ": nothing listens there (is " + station +
                " on, at that port?)";
    else
        error = "no answer from " + hostPort + " within " + std::to_string(kStationProbeMs / 1000) + " s (" + why +
                "): is it " + station + " (--station-protocol)?";
    return false;
}

bool ControllerAnswers(const std::string& device, std::string& named, std::string& error)
{
    talvane_serial::SerialPort port;
    talvane_common::VersionAnswer answer;
    const talvane_serial::SerialResult result =
        talvane_serial::OpenController(device, talvane_serial::LineSettings(), port, answer);
    if (!result.Ok()) {
        error = "no GPIB controller at " + device + ": " + result.text;
        return false;
    }
    const talvane_common::ControllerRow& family = talvane_common::ControllerOf(answer.family);
    named = answer.line + " (" + (family.modelled ? family.name : "a controller of no modelled family, served as prologix") + ")";
    return true;
}

}  // namespace talvane_cli
