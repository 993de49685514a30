#pragma once
// The bus port through which every session of talvane serve reaches the
// tester, as its controller.
//
// All sessions share one bus port and its lock, as the hosts of one bench
// share one instrument: a raw message and its reply are one exchange under
// the lock, so that two clients never get each other's replies. The port
// never reads a device that holds no reply (its serial poll says so), so no
// exchange waits out a bus time-out while it holds the lock.

#include <cli/StationBus.h>

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace talvane_cli {

class BusPort {
public:
    explicit BusPort(const StationBus& bus) : m_bus(bus) {}
    // Takes the port's descriptors off line.
    ~BusPort();
    BusPort(const BusPort&) = delete;
    BusPort& operator=(const BusPort&) = delete;

    // Held around every call below.
    std::mutex& Lock() { return m_lock; }

    // One message to the device at the address, EOI with its last byte; false
    // when nobody listens there.
    bool Send(int address, const std::string& message);
    // The device's status byte; -1 when no device is there.
    int Poll(int address);
    // The next part of the reply the device holds, up to most bytes (and no
    // more than one read's part); end when EOI came with the last of them.
    // False, with nothing read, when it holds none.
    bool Take(int address, std::size_t most, std::string& bytes, bool& end);
    // The rest of the reply, to its EOI, up to most bytes in all.
    std::string TakeReply(int address, std::size_t most);
    // Selected device clear; false when no device is there.
    bool Clear(int address);

private:
    int Descriptor(int address);

    StationBus m_bus;
    std::mutex m_lock;
    std::map<int, int> m_descriptors;  // GPIB address: its descriptor
    std::vector<char> m_buffer;        // what one read takes, made at the first
};

// The most of one reply a session hands on: far beyond any of the tester's.
constexpr std::size_t kMostReply = 1024 * 1024;

}  // namespace talvane_cli
