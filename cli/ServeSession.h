#pragma once
// What talvane serve does with a client's lines, apart from the sockets: the
// bus port through which every session reaches the tester, a raw SCPI
// session, and a session of the Prologix-style adapter protocol with its own
// adapter settings.
//
// All sessions share one bus port and its lock, as the hosts of one bench
// share one instrument: a raw message and its reply are one exchange under
// the lock, so that two clients never get each other's replies. The port
// never reads a device that holds no reply (its serial poll says so), so no
// exchange waits out a bus time-out while it holds the lock.

#include "StationBus.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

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
    // Up to most bytes of the reply the device holds; end when EOI came with
    // the last of them. False, with nothing read, when it holds none.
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
};

// The most of one reply a session hands on: far beyond any of the tester's.
constexpr std::size_t kMostReply = 1024 * 1024;

// A raw SCPI socket: each line is a message to the tester; a reply, when the
// message gave one, goes back ending in a line feed.
class RawSession {
public:
    RawSession(BusPort& port, int address) : m_port(port), m_address(address) {}
    // The reply to the message; empty when it gave none.
    std::string Exchange(const std::string& message);

private:
    BusPort& m_port;
    int m_address;
};

// The adapter's settings, each connection its own, from the adapter's
// defaults: controller mode, the tester's address, no read after each
// message, EOI with the last byte, CR LF appended, no EOT character, reads
// that give up after 500 ms.
struct AdapterSettings {
    int address = 4;
    int secondary = -1;  // none; 96 to 126 when given
    int autoRead = 0;    // 1: each message is followed by a read to EOI
    int eoi = 1;         // EOI with the last byte of a message
    int eos = 0;         // 0 CR LF, 1 CR, 2 LF, 3 nothing appended
    int eotEnable = 0;   // 1: eotChar is handed on where a read saw EOI
    int eotChar = 10;
    int readTimeoutMs = 500;
};

// What a line gives: bytes for the client, and how long the adapter stays
// busy with a read that timed out before it takes the next line.
struct AdapterAnswer {
    std::string bytes;
    unsigned long busyMs = 0;
};

class PrologixSession {
public:
    PrologixSession(BusPort& port, int testerAddress);

    // A line as framed: "++" and a command, else a message with its escapes.
    AdapterAnswer Line(const std::string& line);
    const AdapterSettings& Settings() const { return m_settings; }

    // The ++ver line.
    static const char* const kVersion;

private:
    using Handler = AdapterAnswer (PrologixSession::*)(const std::string& arguments);
    struct CommandRow {
        const char* name;
        Handler run;
    };
    static const CommandRow kCommands[];

    AdapterAnswer Message(const std::string& escaped);
    // A read of the device at the address to EOI, to a byte or to the
    // time-out, with the port's lock held.
    enum class Until { Eoi, Byte, TimeOut };
    AdapterAnswer Read(int address, Until until, int byte);
    // A setting's value as a line, or the setting changed to the argument
    // when it is a whole number from low to high (else left as it is).
    AdapterAnswer Setting(const std::string& arguments, int& value, int low, int high);

    AdapterAnswer Addr(const std::string& arguments);
    AdapterAnswer Auto(const std::string& arguments);
    AdapterAnswer ReadCommand(const std::string& arguments);
    AdapterAnswer ReadTimeout(const std::string& arguments);
    AdapterAnswer Eoi(const std::string& arguments);
    AdapterAnswer Eos(const std::string& arguments);
    AdapterAnswer EotEnable(const std::string& arguments);
    AdapterAnswer EotChar(const std::string& arguments);
    AdapterAnswer Version(const std::string& arguments);
    AdapterAnswer DeviceClear(const std::string& arguments);
    AdapterAnswer NothingToDo(const std::string& arguments);
    AdapterAnswer Reset(const std::string& arguments);
    AdapterAnswer SerialPoll(const std::string& arguments);
    AdapterAnswer Mode(const std::string& arguments);

    BusPort& m_port;
    const AdapterSettings m_defaults;
    AdapterSettings m_settings;
};

}  // namespace talvane_cli
