// talvane serve's line framing and its sessions fed arbitrary client bytes.
// The first byte picks the protocol (raw socket or adapter), the line bound
// (the real 64 KiB or a short one, so that the bound is met often) and how the
// bytes are cut into receives; the rest is what the client sends. Each line
// framed goes to the protocol's session, on the simulated bus with the
// simulated tester at address 4, in virtual time: adapter commands with any
// argument, messages with any escapes, reads to EOI, to a byte or to the
// time-out. The framing's own promises are checked as it goes: no line empty,
// none over the bound, none holding the byte that ends a line.

#include <cli/serve/AdapterSession.h>
#include <cli/serve/Framing.h>
#include <cli/serve/RawSession.h>

#include <common/DriverBinding.h>

#include <sim/bus/SimBus.h>
#include <sim/tester/SimTester.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using talvane_cli::Framing;
using talvane_cli::LineFramer;

// The simulated bus this program links, with the serve library's view of it.
talvane_cli::StationBus& Bus()
{
    static talvane_cli::StationBus bus = [] {
        static talvane_common::DriverBinding driver;
        if (!driver.HoldWithEveryCall(TALVANE_SIMBUS_PATH).Bound())
            std::abort();
        talvane_cli::StationBus made(driver.Calls());
        made.serialPoll = &sim::bus::SerialPoll;
        made.deviceClear = [](int address) { return sim::bus::DeviceClear(address) ? 1 : 0; };
        return made;
    }();
    return bus;
}

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const unsigned choice = data[0];
    const Framing framing = (choice & 1) ? Framing::Adapter : Framing::Raw;
    const std::size_t most = (choice & 2) ? LineFramer::kMostLine : 32;
    const std::size_t cut = 1 + (choice >> 2);  // bytes a receive gives
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t count = size - 1;

    sim::bus::Reset();
    const std::shared_ptr<sim::SimTester> tester = sim::AttachTester(sim::Scenario(), 4);
    talvane_cli::BusPort port(Bus());
    std::unique_ptr<talvane_cli::ClientSession> session;
    if (framing == Framing::Adapter)
        session = std::make_unique<talvane_cli::AdapterSession>(port, 4);
    else
        session = std::make_unique<talvane_cli::RawSession>(port, 4);

    LineFramer framer(framing, most);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < count; at += cut) {
        lines.clear();
        const bool fits = framer.Feed(bytes + at, std::min(cut, count - at), lines);
        for (const std::string& line : lines) {
            Check(!line.empty() && line.size() <= most);
            if (framing == Framing::Raw)
                Check(line.find('\n') == std::string::npos);
            const talvane_cli::Answer answer = session->Line(line);
            Check(answer.bytes.size() <= talvane_cli::kMostReply + 1);
        }
        Check(framer.Pending() <= most + 1);
        if (!fits)
            break;
    }
    return 0;
}
