#pragma once
// A session of talvane serve in the socket protocol of Prologix-style
// GPIB-Ethernet adapters (--protocol prologix): "++" commands to the adapter,
// each connection with its own adapter settings, and messages to the device
// at the adapter's address. With a controller family's row (serve --pty
// --dialect) it answers as that USB-serial controller: its "++ver" line, its
// range of "++read_tmo_ms", and "++savecfg" as the family takes it.

#include "BusPort.h"
#include "ClientSession.h"

#include <common/AdapterVersion.h>

#include <string>

namespace talvane_cli {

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
    int saveCfg = 1;     // commercial controllers: 1, every change is written to memory
};

class AdapterSession : public ClientSession {
public:
    // controller: null for a GPIB-Ethernet adapter, else the family it plays.
    AdapterSession(BusPort& port, int testerAddress, const talvane_common::ControllerRow* controller = nullptr);

    // A line as framed: "++" and a command, else a message with its escapes.
    Answer Line(const std::string& line) override;
    const AdapterSettings& Settings() const { return m_settings; }
    // How often "++savecfg" wrote the board's memory (a family whose
    // savecfg writes it), or a change was saved with savecfg 1.
    unsigned MemoryWrites() const { return m_memoryWrites; }

    // The ++ver line.
    static const char* const kVersion;

private:
    using Handler = Answer (AdapterSession::*)(const std::string& arguments);
    struct CommandRow {
        const char* name;
        Handler run;
    };
    static const CommandRow kCommands[];

    Answer Message(const std::string& escaped);
    // A read of the device at the address to EOI, to a byte or to the
    // time-out, with the port's lock held.
    enum class Until { Eoi, Byte, TimeOut };
    Answer Read(int address, Until until, int byte);
    // A setting's value as a line, or the setting changed to the argument
    // when it is a whole number from low to high (else left as it is).
    Answer Setting(const std::string& arguments, int& value, int low, int high);

    Answer Addr(const std::string& arguments);
    Answer Auto(const std::string& arguments);
    Answer ReadCommand(const std::string& arguments);
    Answer ReadTimeout(const std::string& arguments);
    Answer Eoi(const std::string& arguments);
    Answer Eos(const std::string& arguments);
    Answer EotEnable(const std::string& arguments);
    Answer EotChar(const std::string& arguments);
    Answer Version(const std::string& arguments);
    Answer DeviceClear(const std::string& arguments);
    Answer NothingToDo(const std::string& arguments);
    Answer Reset(const std::string& arguments);
    Answer SerialPoll(const std::string& arguments);
    Answer Mode(const std::string& arguments);
    Answer SaveCfg(const std::string& arguments);
    // A setting changed: a controller that saves its settings writes them.
    void Changed();

    BusPort& m_port;
    const talvane_common::ControllerRow* m_controller;
    unsigned m_memoryWrites = 0;
    const AdapterSettings m_defaults;
    AdapterSettings m_settings;
};

}  // namespace talvane_cli
