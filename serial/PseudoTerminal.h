#pragma once
// The controller's end of a pseudo-terminal (POSIX): talvane serve stands on
// it as a USB-serial GPIB controller, and the tests of the serial line as
// the far end of a port. The other end, /dev/pts/N, is a serial port to
// whoever opens it. The controller's end sees whether anyone has the port
// open (a board that resets when its port opens watches that), takes bytes
// and sends them, each wait bounded.

#include "SerialPort.h"

#include <cstddef>
#include <string>

namespace talvane_serial {

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal() { Close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // A new pseudo-terminal; PortName() is the port's path.
    SerialResult Open();
    // Closes the controller's end: whoever has the port open sees it go away.
    void Close();
    bool IsOpen() const { return m_handle >= 0; }
    const std::string& PortName() const { return m_port; }

    // True while someone has the port open.
    bool PortOpen() const;
    // Sends every byte within the time-out.
    SerialResult Write(const void* bytes, std::size_t count, long timeoutMs) const;
    // The same, saying in sent how many went whatever the result, so that a
    // caller may go on in slices of its own wait.
    SerialResult Write(const void* bytes, std::size_t count, long timeoutMs, std::size_t& sent) const;
    SerialResult Write(const std::string& bytes, long timeoutMs) const { return Write(bytes.data(), bytes.size(), timeoutMs); }
    // What the port's user sent, up to room bytes, waiting up to the
    // time-out for the first: TimedOut with none; Gone, after a short wait
    // (so that a caller asking again does not spin), as soon as nobody has
    // the port open. A pseudo-terminal tells no open: a user that closes the
    // port and opens it again before the next read is not seen to.
    SerialResult Read(void* buffer, std::size_t room, long timeoutMs, std::size_t& received) const;

private:
    int m_handle = -1;
    std::string m_port;
};

}  // namespace talvane_serial
