#pragma once
// Serial lines for the LAN face (a USB-serial GPIB controller) and for the
// program's probe of one: one small owning port type and the few operations
// a controller's line needs, on Linux termios and on Windows COM ports alike.
//
// A port is opened for this process alone: on Linux with TIOCEXCL (and an
// advisory lock beside it, for a device whose driver keeps no exclusive
// flag), on Windows with no sharing; a port that another process holds is
// refused, not shared. The line is raw (8 data bits, no parity, one stop
// bit, no echo, no translation of any byte), at the baud rate given, with
// RTS/CTS flow control when asked, and whatever had come in before the open
// is flushed. DTR and RTS are raised where the device has them; a device
// without modem lines (a pseudo-terminal, some adapters) is not refused for
// it.
//
// Every wait has a time-out in milliseconds, taken from the caller's
// deadline (on Windows set as the port's time-outs before each transfer).
// Nothing throws: each operation returns a SerialResult, whose status says
// what happened and whose text says it in words for a message.

#include <cstddef>
#include <cstdint>
#include <string>

namespace talvane_serial {

enum class SerialStatus {
    Ok,
    TimedOut,  // nothing within the time-out
    Gone,      // the device went away (unplugged), or its other end closed
    Busy,      // another process holds the port
    NoRights,  // this user may not open it (on Linux: not in the dialout group)
    Failed,    // anything else: no such device, a setting it refused, a system error
};

struct SerialResult {
    SerialStatus status = SerialStatus::Ok;
    std::string text;  // empty when Ok; else what happened, in words

    bool Ok() const { return status == SerialStatus::Ok; }
    static SerialResult Success() { return SerialResult(); }
};

enum class Flow { None, RtsCts };

struct LineSettings {
    unsigned long baud = 115200;
    Flow flow = Flow::None;
};

// True for a rate the line can be set to (the standard rates from 1200 to
// 921600 baud).
bool KnownBaud(unsigned long baud);

// "/dev/ttyUSB0" as it is; "COM5" as the system names it ("\\.\COM10" for
// the ports above 9, which Windows knows by that name only).
std::string SystemPortName(const std::string& device);
// True for a COM port's name ("COM5", "com12", "\\.\COM3").
bool IsComPortName(const std::string& device);

class SerialPort {
public:
#if defined(_WIN32)
    using Handle = std::uintptr_t;  // HANDLE
#else
    using Handle = int;
#endif
    static const Handle kNone;

    SerialPort() = default;
    ~SerialPort() { Close(); }
    SerialPort(SerialPort&& other) noexcept;
    SerialPort& operator=(SerialPort&& other) noexcept;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    bool IsOpen() const { return m_handle != kNone; }
    const std::string& Device() const { return m_device; }
    // Gives the exclusive claim up and closes the port.
    void Close();

    // Opens the device with the line settings; on failure nothing is left open.
    SerialResult Open(const std::string& device, const LineSettings& settings);

    // Sends every byte within the time-out as a whole.
    SerialResult Write(const void* bytes, std::size_t count, long timeoutMs) const;
    SerialResult Write(const std::string& bytes, long timeoutMs) const { return Write(bytes.data(), bytes.size(), timeoutMs); }
    // Receives what has come, up to room bytes, waiting up to the time-out
    // for the first of them: Ok with received > 0, TimedOut with 0, Gone
    // when the device has gone away.
    SerialResult Read(void* buffer, std::size_t room, long timeoutMs, std::size_t& received) const;
    // True when the device has gone away; does not wait and takes no bytes.
    bool Gone() const;

private:
    Handle m_handle = kNone;
    std::string m_device;
};

}  // namespace talvane_serial
