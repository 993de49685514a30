// The sessions of talvane serve and the bus port they share.

#include "ServeSession.h"

#include <Ni488Codes.h>
#include <TimeoutCodes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace talvane_cli {
namespace {

using talvane_driver::kEnd;
using talvane_driver::kErr;
using talvane_driver::kMessageAvailable;
// Turns the lines of a client into bus calls and the tester's replies into bytes to send back.
// BusPort wraps the driver's calls and keeps one descriptor for each address; a raw session sends
// a message and collects the reply, while an adapter session splits "++" commands from messages
// and keeps its own settings. BusPort does not lock by itself: a session takes the port's mutex
// around a whole exchange, so that no other session gets between a message and its reply. A read
// that times out does not sleep here but hands the time back in busyMs for the caller to wait.
constexpr int kBusTimeout = talvane_driver::kLibraryTimeoutCode;  // as the library opens the tester
// The most that one driver read asks for in TakeReply; longer replies are put together from
// several parts.
constexpr std::size_t kReadPart = 64 * 1024;
constexpr char kEscape = 0x1B;
const char* const kAdapterLineEnd = "\n";
// Indexed directly by the eos setting, so the range 0 to 3 in Eos has to match the number of
// entries.
const char* const kTerminators[] = {"\r\n", "\r", "\n", ""};  // ++eos 0 to 3

// The sign test is needed: a failed poll is negative, and a negative number such as -1 has the
// message bit set too.
bool HasReply(int statusByte) { return statusByte >= 0 && (statusByte & kMessageAvailable) != 0; }

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// For "9 96" the first round cuts "9" at position 1 and the second takes "96" to the end. at is
// then npos, from which the next search finds nothing, and the loop ends.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
        const std::size_t end = text.find_first_of(" \t", at);
        words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return words;
}

// A decimal whole number from low to high, nothing else in the word.
bool WholeNumber(const std::string& word, int low, int high, int& value)
{
    // Six digits at most keep std::atoi within an int, and the digit test turns away signs and
    // blanks. On every refusal value stays untouched, which Setting and SerialPoll rely on.
    if (word.empty() || word.size() > 6 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int number = std::atoi(word.c_str());
    if (number < low || number > high)
        return false;
    value = number;
    return true;
}

AdapterAnswer Reply(const std::string& text) { return AdapterAnswer{text + kAdapterLineEnd, 0}; }

}  // namespace

// --- the bus port ------------------------------------------------------------

BusPort::~BusPort()
{
    // Takes each device opened by Descriptor offline again.
    for (const auto& entry : m_descriptors)
        m_bus.ibonl(entry.second, 0);
}

// Opens a device at its first use and keeps the descriptor. A failed open is not stored, so the
// next call tries again. The map has no lock of its own: the sessions call in with Lock() held,
// and as a std::mutex is not recursive, it must not be taken again in here.
int BusPort::Descriptor(int address)
{
    const auto found = m_descriptors.find(address);
    if (found != m_descriptors.end())
        return found->second;
    // Board 0, no secondary address, EOI with the last byte of each write, and no end-of-string
    // character.
    const int ud = m_bus.ibdev(0, address, 0, kBusTimeout, 1, 0);
    if (ud > 0)
        m_descriptors[address] = ud;
    return ud;
}

bool BusPort::Send(int address, const std::string& message)
{
    const int ud = Descriptor(address);
    if (ud <= 0)
        return false;
    return (m_bus.ibwrt(ud, message.data(), static_cast<long>(message.size())) & kErr) == 0;
}

int BusPort::Poll(int address) { return m_bus.serialPoll(address); }

// One read of at most most bytes. Both results are reset first, so after false bytes is empty and
// end is false; after true there is at least one byte.
bool BusPort::Take(int address, std::size_t most, std::string& bytes, bool& end)
{
    bytes.clear();
    end = false;
    // A read of a device that holds nothing would wait out the bus time-out.
    const int ud = HasReply(Poll(address)) ? Descriptor(address) : -1;
    if (ud <= 0 || most == 0)
        return false;
    std::vector<char> buffer(most);
    const int status = m_bus.ibrd(ud, buffer.data(), static_cast<long>(most));
    // ibcntl holds the count of the latest call, so it has to be read before another bus call is
    // made.
    const long count = *m_bus.ibcntl;
    if ((status & kErr) != 0 || count <= 0)
        return false;
    bytes.assign(buffer.data(), static_cast<std::size_t>(count));
    end = (status & kEnd) != 0;
    return true;
}

// Joins parts until one carries END, the limit is reached or the device has nothing more. A reply
// of 100000 bytes, if most allows it, can come as 65536 and then 34464.
std::string BusPort::TakeReply(int address, std::size_t most)
{
    std::string reply;
    std::string part;
    bool end = false;
    while (!end && reply.size() < most && Take(address, std::min(kReadPart, most - reply.size()), part, end))
        reply += part;
    return reply;
}

bool BusPort::Clear(int address) { return m_bus.deviceClear(address) != 0; }

// --- raw SCPI ----------------------------------------------------------------

std::string RawSession::Exchange(const std::string& message)
{
    std::string reply;
    {
        // Held over both the send and the read, which makes the two one exchange among all
        // sessions. Adding the line end needs no bus and is done after the release.
        std::lock_guard<std::mutex> lock(m_port.Lock());
        if (m_port.Send(m_address, message))
            reply = m_port.TakeReply(m_address, kMostReply);
    }
    if (!reply.empty() && reply.back() != '\n')
        reply += '\n';
    return reply;
}

// --- the adapter protocol ----------------------------------------------------

const char* const PrologixSession::kVersion = "talvane serve GPIB-Ethernet adapter (Prologix-style), version 1.0.0.1";

// The names as they follow "++", compared exactly and with case. A new command needs a row here
// and a handler that takes the trimmed arguments.
const PrologixSession::CommandRow PrologixSession::kCommands[] = {
    {"addr", &PrologixSession::Addr},
    {"auto", &PrologixSession::Auto},
    {"read", &PrologixSession::ReadCommand},
    {"read_tmo_ms", &PrologixSession::ReadTimeout},
    {"eoi", &PrologixSession::Eoi},
    {"eos", &PrologixSession::Eos},
    {"eot_enable", &PrologixSession::EotEnable},
    {"eot_char", &PrologixSession::EotChar},
    {"ver", &PrologixSession::Version},
    {"clr", &PrologixSession::DeviceClear},
    {"ifc", &PrologixSession::NothingToDo},
    {"loc", &PrologixSession::NothingToDo},
    {"rst", &PrologixSession::Reset},
    {"spoll", &PrologixSession::SerialPoll},
    {"mode", &PrologixSession::Mode},
};

namespace {

AdapterSettings DefaultsAt(int address)
{
    AdapterSettings settings;
    settings.address = address;
    return settings;
}

}  // namespace

// m_settings is copied from m_defaults, so m_defaults has to be declared first in the class;
// members are initialised in the order of declaration.
PrologixSession::PrologixSession(BusPort& port, int testerAddress)
    : m_port(port), m_defaults(DefaultsAt(testerAddress)), m_settings(m_defaults)
{
}

// "++addr 9" gives the name "addr" and the arguments "9". A message that begins with "++" itself
// reaches the device only if the client escapes the first plus.
AdapterAnswer PrologixSession::Line(const std::string& line)
{
    if (line.compare(0, 2, "++") != 0)
        return Message(line);
    const std::string command = line.substr(2);
    const std::size_t cut = command.find_first_of(" \t");
    const std::string name = command.substr(0, cut);
    const std::string arguments = cut == std::string::npos ? std::string() : Trimmed(command.substr(cut));
    for (const CommandRow& row : kCommands)
        if (name == row.name)
            return (this->*row.run)(arguments);
    return AdapterAnswer{};  // an adapter command it does not know: ignored
}

AdapterAnswer PrologixSession::Message(const std::string& escaped)
{
    std::string message;
    message.reserve(escaped.size() + 2);
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        // The increment steps over the ESC, so the byte after it is added as it stands: ESC, +, A
        // becomes "+A".
        if (escaped[i] == kEscape && ++i == escaped.size())
            break;  // an ESC at the very end escapes nothing
        message += escaped[i];
    }
    message += kTerminators[m_settings.eos];
    // Also covers the automatic read below, so another client cannot take this message's reply.
    // Read itself does not lock.
    std::lock_guard<std::mutex> lock(m_port.Lock());
    // Nobody listening at the address: the message is lost, as on the bus.
    m_port.Send(m_settings.address, message);
    if (m_settings.autoRead)
        return Read(m_settings.address, Until::Eoi, 0);
    return AdapterAnswer{};
}

// Collects bytes until the chosen end: a part with END, a given byte, or the device running dry.
// With Until::TimeOut it reads on past END. The caller must hold the port's lock.
AdapterAnswer PrologixSession::Read(int address, Until until, int byte)
{
    AdapterAnswer answer;
    const unsigned long timeOut = static_cast<unsigned long>(m_settings.readTimeoutMs);
    std::string part;
    bool end = false;
    for (;;) {
        const std::size_t room = kMostReply - answer.bytes.size();
        if (room == 0)
            return answer;
        // A search for a byte reads one at a time, so nothing after that byte is taken from the
        // device.
        if (!m_port.Take(address, until == Until::Byte ? 1 : room, part, end)) {
            // What was read so far is returned along with the wait, which the caller spends after
            // the lock is released.
            answer.busyMs = timeOut;  // the device has no more to send: the read times out
            return answer;
        }
        answer.bytes += part;
        if (end && m_settings.eotEnable)
            answer.bytes += static_cast<char>(m_settings.eotChar);
        // The cast matters for bytes from 128 up, which a signed char would make negative and so
        // never equal to byte. part is not empty here, because Take returned true.
        if ((until == Until::Eoi && end) ||
            (until == Until::Byte && (end || static_cast<unsigned char>(part.back()) == byte)))
            return answer;
    }
}

AdapterAnswer PrologixSession::Setting(const std::string& arguments, int& value, int low, int high)
{
    if (arguments.empty())
        return Reply(std::to_string(value));
    // The result is ignored on purpose: a bad argument leaves the value as it was and gets no
    // answer, so "++eos 4" changes nothing.
    WholeNumber(arguments, low, high, value);
    return AdapterAnswer{};
}

AdapterAnswer PrologixSession::Addr(const std::string& arguments)
{
    const std::vector<std::string> words = Words(arguments);
    if (words.empty())
        return Reply(std::to_string(m_settings.address) +
                     (m_settings.secondary >= 0 ? " " + std::to_string(m_settings.secondary) : std::string()));
    // Parsed into locals first, so that a bad second word leaves the old address whole. "++addr 9
    // 96" sets both parts; "++addr 9" alone sets the secondary back to -1, none.
    int address = 0;
    int secondary = -1;
    if (words.size() > 2 || !WholeNumber(words[0], 0, 30, address) ||
        (words.size() == 2 && !WholeNumber(words[1], 96, 126, secondary)))
        return AdapterAnswer{};
    m_settings.address = address;
    m_settings.secondary = secondary;
    return AdapterAnswer{};
}

AdapterAnswer PrologixSession::Auto(const std::string& arguments) { return Setting(arguments, m_settings.autoRead, 0, 1); }

// "++read" alone reads until the time-out, "++read eoi" to END and "++read 10" up to a line feed.
// WholeNumber refuses an empty word, so the bare form passes the tests with its default, while
// "++read 300" is ignored.
AdapterAnswer PrologixSession::ReadCommand(const std::string& arguments)
{
    Until until = Until::TimeOut;
    int byte = 0;
    if (arguments == "eoi")
        until = Until::Eoi;
    else if (WholeNumber(arguments, 0, 255, byte))
        until = Until::Byte;
    else if (!arguments.empty())
        return AdapterAnswer{};
    std::lock_guard<std::mutex> lock(m_port.Lock());
    return Read(m_settings.address, until, byte);
}

AdapterAnswer PrologixSession::ReadTimeout(const std::string& arguments)
{
    return Setting(arguments, m_settings.readTimeoutMs, 1, 3000);
}

AdapterAnswer PrologixSession::Eoi(const std::string& arguments) { return Setting(arguments, m_settings.eoi, 0, 1); }

AdapterAnswer PrologixSession::Eos(const std::string& arguments) { return Setting(arguments, m_settings.eos, 0, 3); }

AdapterAnswer PrologixSession::EotEnable(const std::string& arguments)
{
    return Setting(arguments, m_settings.eotEnable, 0, 1);
}

AdapterAnswer PrologixSession::EotChar(const std::string& arguments)
{
    return Setting(arguments, m_settings.eotChar, 0, 255);
}

AdapterAnswer PrologixSession::Version(const std::string&) { return Reply(kVersion); }

AdapterAnswer PrologixSession::DeviceClear(const std::string&)
{
    std::lock_guard<std::mutex> lock(m_port.Lock());
    m_port.Clear(m_settings.address);
    return AdapterAnswer{};
}

AdapterAnswer PrologixSession::NothingToDo(const std::string&) { return AdapterAnswer{}; }

AdapterAnswer PrologixSession::Reset(const std::string&)
{
    // Touches only this connection's settings, not the bus, so no lock is needed.
    m_settings = m_defaults;
    return AdapterAnswer{};
}

AdapterAnswer PrologixSession::SerialPoll(const std::string& arguments)
{
    const std::vector<std::string> words = Words(arguments);
    // The adapter's own address stands unless the client names another, and the poll does not
    // change the setting.
    int address = m_settings.address;
    if (!words.empty() && !WholeNumber(words[0], 0, 30, address))
        return AdapterAnswer{};
    std::lock_guard<std::mutex> lock(m_port.Lock());
    const int statusByte = m_port.Poll(address);
    // No status byte came back, so the client gets no answer, only the wait of a timed-out read.
    if (statusByte < 0)
        return AdapterAnswer{std::string(), static_cast<unsigned long>(m_settings.readTimeoutMs)};
    return Reply(std::to_string(statusByte));
}

AdapterAnswer PrologixSession::Mode(const std::string& arguments)
{
    // Controller mode only: the adapter is the bus's controller here.
    if (arguments.empty())
        return Reply("1");
    return AdapterAnswer{};
}

}  // namespace talvane_cli
