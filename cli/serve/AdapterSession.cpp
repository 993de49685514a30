// The adapter protocol of talvane serve: its commands, its messages and its
// reads.

#include "AdapterSession.h"

#include <cli/Words.h>

#include <mutex>
#include <string>
#include <vector>

namespace talvane_cli {
namespace {

constexpr char kEscape = 0x1B;
const char* const kAdapterLineEnd = "\n";
// Indexed by m_settings.eos without a check, so the range that Eos allows has to match the number
// of entries.
const char* const kTerminators[] = {"\r\n", "\r", "\n", ""};  // ++eos 0 to 3

Answer Reply(const std::string& text) { return Answer{text + kAdapterLineEnd, 0}; }

}  // namespace

const char* const AdapterSession::kVersion = "talvane serve GPIB-Ethernet adapter (Prologix-style), version 1.0.0.1";

const AdapterSession::CommandRow AdapterSession::kCommands[] = {
    {"addr", &AdapterSession::Addr},
    {"auto", &AdapterSession::Auto},
    {"read", &AdapterSession::ReadCommand},
    {"read_tmo_ms", &AdapterSession::ReadTimeout},
    {"eoi", &AdapterSession::Eoi},
    {"eos", &AdapterSession::Eos},
    {"eot_enable", &AdapterSession::EotEnable},
    {"eot_char", &AdapterSession::EotChar},
    {"ver", &AdapterSession::Version},
    {"clr", &AdapterSession::DeviceClear},
    {"ifc", &AdapterSession::NothingToDo},
    {"loc", &AdapterSession::NothingToDo},
    {"rst", &AdapterSession::Reset},
    {"spoll", &AdapterSession::SerialPoll},
    {"mode", &AdapterSession::Mode},
    {"savecfg", &AdapterSession::SaveCfg},
};

namespace {

AdapterSettings DefaultsAt(int address)
{
    AdapterSettings settings;
    settings.address = address;
    return settings;
}

}  // namespace

AdapterSession::AdapterSession(BusPort& port, int testerAddress, const talvane_common::ControllerRow* controller)
    : m_port(port), m_controller(controller), m_defaults(DefaultsAt(testerAddress)), m_settings(m_defaults)
{
}

void AdapterSession::Changed()
{
    // A commercial USB controller with savecfg on writes each change to its memory.
    if (m_controller && !m_controller->savesOnSaveCfg && m_settings.saveCfg)
        ++m_memoryWrites;
}

// The "++" is looked for before escapes are removed, so a device message that begins with "++"
// gets through when its first plus is escaped.
Answer AdapterSession::Line(const std::string& line)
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
    return Answer{};  // an adapter command it does not know: ignored
}

Answer AdapterSession::Message(const std::string& escaped)
{
    std::string message;
    message.reserve(escaped.size() + 2);
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        // The ESC is dropped and the character after it is taken as it is, even another ESC: ESC
        // ESC sends one ESC.
        if (escaped[i] == kEscape && ++i == escaped.size())
            break;  // an ESC at the very end escapes nothing
        message += escaped[i];
    }
    message += kTerminators[m_settings.eos];
    // Held over the send and the read that may follow, so that no other holder of the lock comes
    // between a query and its answer. Read does not lock by itself, and must not: a std::mutex
    // cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lock(m_port.Lock());
    // Nobody listening at the address: the message is lost, as on the bus.
    m_port.Send(m_settings.address, message);
    if (m_settings.autoRead)
        return Read(m_settings.address, Until::Eoi, 0);
    return Answer{};
}

// The caller holds the port's lock. Until::Eoi stops at the end of a message, Until::Byte at the
// given byte or the end of a message, and Until::TimeOut goes on over message ends until the
// device has no more. The time-out is not slept here, with the lock held, but handed back in
// busyMs along with the bytes read so far.
Answer AdapterSession::Read(int address, Until until, int byte)
{
    Answer answer;
    const unsigned long timeOut = static_cast<unsigned long>(m_settings.readTimeoutMs);
    std::string part;
    bool end = false;
    for (;;) {
        const std::size_t room = kMostReply - answer.bytes.size();
        if (room == 0)
            return answer;
        // Reading to a byte takes one at a time, so that what follows the wanted byte stays with
        // the device for the next read.
        if (!m_port.Take(address, until == Until::Byte ? 1 : room, part, end)) {
            answer.busyMs = timeOut;  // the device has no more to send: the read times out
            return answer;
        }
        answer.bytes += part;
        // Added at each message end, before the stop is tested, so a read to the time-out over two
        // messages carries the character twice.
        if (end && m_settings.eotEnable)
            answer.bytes += static_cast<char>(m_settings.eotChar);
        // The cast keeps bytes above 127 from comparing as negative numbers where char is signed;
        // byte is 0 to 255.
        if ((until == Until::Eoi && end) ||
            (until == Until::Byte && (end || static_cast<unsigned char>(part.back()) == byte)))
            return answer;
    }
}

Answer AdapterSession::Setting(const std::string& arguments, int& value, int low, int high)
{
    if (arguments.empty())
        return Reply(std::to_string(value));
    if (WholeNumber(arguments, low, high, value))
        Changed();
    return Answer{};
}

Answer AdapterSession::Addr(const std::string& arguments)
{
    const std::vector<std::string> words = Words(arguments);
    if (words.empty())
        return Reply(std::to_string(m_settings.address) +
                     (m_settings.secondary >= 0 ? " " + std::to_string(m_settings.secondary) : std::string()));
    int address = 0;
    int secondary = -1;
    if (words.size() > 2 || !WholeNumber(words[0], 0, 30, address) ||
        (words.size() == 2 && !WholeNumber(words[1], 96, 126, secondary)))
        return Answer{};
    m_settings.address = address;
    m_settings.secondary = secondary;
    Changed();
    return Answer{};
}

Answer AdapterSession::Auto(const std::string& arguments) { return Setting(arguments, m_settings.autoRead, 0, 1); }

// Without an argument it reads to the time-out, with "eoi" to the message's end, and with a number
// to that byte, so "10" stops after a line feed. Other arguments get an empty answer and the port
// is not touched.
Answer AdapterSession::ReadCommand(const std::string& arguments)
{
    Until until = Until::TimeOut;
    int byte = 0;
    if (arguments == "eoi")
        until = Until::Eoi;
    else if (WholeNumber(arguments, 0, 255, byte))
        until = Until::Byte;
    else if (!arguments.empty())
        return Answer{};
    std::lock_guard<std::mutex> lock(m_port.Lock());
    return Read(m_settings.address, until, byte);
}

Answer AdapterSession::ReadTimeout(const std::string& arguments)
{
    return Setting(arguments, m_settings.readTimeoutMs, 1, m_controller ? static_cast<int>(m_controller->mostReadMs) : 3000);
}

Answer AdapterSession::Eoi(const std::string& arguments) { return Setting(arguments, m_settings.eoi, 0, 1); }

Answer AdapterSession::Eos(const std::string& arguments) { return Setting(arguments, m_settings.eos, 0, 3); }

Answer AdapterSession::EotEnable(const std::string& arguments)
{
    return Setting(arguments, m_settings.eotEnable, 0, 1);
}

Answer AdapterSession::EotChar(const std::string& arguments)
{
    return Setting(arguments, m_settings.eotChar, 0, 255);
}

Answer AdapterSession::Version(const std::string&) { return Reply(m_controller ? m_controller->model : kVersion); }

Answer AdapterSession::DeviceClear(const std::string&)
{
    std::lock_guard<std::mutex> lock(m_port.Lock());
    m_port.Clear(m_settings.address);
    return Answer{};
}

Answer AdapterSession::NothingToDo(const std::string&) { return Answer{}; }

Answer AdapterSession::Reset(const std::string&)
{
    // Puts back the tester's address from the constructor along with the other settings; nothing
    // is sent to the port.
    m_settings = m_defaults;
    return Answer{};
}

Answer AdapterSession::SerialPoll(const std::string& arguments)
{
    const std::vector<std::string> words = Words(arguments);
    // An address given here serves this poll only; the one set by Addr stays.
    int address = m_settings.address;
    if (!words.empty() && !WholeNumber(words[0], 0, 30, address))
        return Answer{};
    std::lock_guard<std::mutex> lock(m_port.Lock());
    const int statusByte = m_port.Poll(address);
    // A negative result means no status byte: the answer has no text and is busy for the read
    // time-out, as when a read finds nothing.
    if (statusByte < 0)
        return Answer{std::string(), static_cast<unsigned long>(m_settings.readTimeoutMs)};
    return Reply(std::to_string(statusByte));
}

Answer AdapterSession::Mode(const std::string& arguments)
{
    // Controller mode only: the adapter is the bus's controller here.
    if (arguments.empty())
        return Reply("1");
    // A mode given as an argument, 0 included, changes nothing and gets an empty answer.
    return Answer{};
}

Answer AdapterSession::SaveCfg(const std::string& arguments)
{
    // The open-hardware boards write their memory at every ++savecfg.
    if (m_controller && m_controller->savesOnSaveCfg) {
        ++m_memoryWrites;
        return Answer{};
    }
    if (arguments.empty())
        return Reply(std::to_string(m_settings.saveCfg));
    WholeNumber(arguments, 0, 1, m_settings.saveCfg);
    return Answer{};
}

}  // namespace talvane_cli
