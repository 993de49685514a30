#pragma once
// The talvane program's line to the tester: open it at a GPIB address, write a
// command line, read a reply, close, all through TalvaneDLL's calibration tool
// (its pass-through members are the manager operations of the flat functions,
// and it alone can open an address other than 4).

#include <talvane/TalvaneDLL.h>

#include <string>

namespace talvane_cli {

class Session {
public:
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Open(int address);
    bool Write(const std::string& line);
    // One reply, read in parts of up to 100 bytes until the tester ends it with
    // its line feed (which is dropped); false when nothing came.
    bool Read(std::string& reply);

private:
    CTalvaneTool m_tool;
    bool m_open = false;
};

}  // namespace talvane_cli
