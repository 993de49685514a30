#pragma once
// talvane serve as a USB-serial GPIB controller (--pty, POSIX): the adapter
// protocol on a pseudo-terminal instead of TCP, answering as the family of
// --dialect, with the bad days of a real line on demand. The port is
// /dev/pts/N, said on a line of its own ("serial controller on
// /dev/pts/N"), and with --pty-link at a stable name, a symbolic link that
// follows the port when it is unplugged and plugged in again.
//
// The bad days, each counted in the host's lines (commands and messages):
//   --reboot-on-open  the board restarts when its port opens: the bytes of
//                     its first 2 s are dropped (the open-hardware board
//                     then sends a little start-up noise)
//   --noise N         one byte in N, either way, lost or flipped in one bit
//   --stall-after N   no answer to anything after N lines
//   --unplug-after N  after N lines the port closes (its user sees it go
//                     away), and 1 s later a new one opens at --pty-link
// The handset's test interface (--handset-port) is served on TCP beside it.

#include "Front.h"
#include "Protocols.h"

#include <common/AdapterVersion.h>
#include <serial/PseudoTerminal.h>

#include <string>

namespace talvane_cli {

struct PtyOptions {
    std::string link;  // --pty-link; empty: none
    const talvane_common::ControllerRow* dialect = nullptr;
    bool rebootOnOpen = false;
    unsigned noise = 0;        // one byte in N; 0 none
    unsigned stallAfter = 0;   // 0: never
    unsigned unplugAfter = 0;  // 0: never
    unsigned seed = 1;         // the noise's
};

class PtyFront : public Front {
public:
    PtyFront(const SessionContext& context, const PtyOptions& options) : m_context(context), m_options(options) {}
    ~PtyFront() override;

    bool Listen(const FrontAddress& address, std::string& error) override;
    std::vector<std::string> Listening(const std::string& address) const override;
    void Run(Server& server, const talvane_net::Socket* handset) override;

    static std::string PortLine(const std::string& port) { return "serial controller on " + port; }

private:
    // Points --pty-link at the port (a link put in place whole); false with
    // the reason.
    bool Link(std::string& error) const;
    // The controller's line until a stop.
    void Serve();

    SessionContext m_context;
    PtyOptions m_options;
    talvane_serial::PseudoTerminal m_pty;
};

}  // namespace talvane_cli
