#pragma once
// The simulated tester's IEEE 488.2 status reporting: the standard event
// status register that "*ESR?" reads and clears, its enable mask ("*ESE"),
// the service request enable mask ("*SRE"), and the status byte they sum up
// with the error and output queues (EAV bit 2, MAV bit 4, ESB bit 5, MSS
// bit 6). A serial poll and "*STB?" read the same byte; *RST leaves all of it
// as it was, "*CLS" clears the events.

namespace sim {

// Bits of the standard event status register.
constexpr int kOperationCompleteEvent = 0x01;  // OPC: "*OPC" was executed
constexpr int kQueryErrorEvent = 0x04;         // QYE: -400 to -499
constexpr int kDeviceErrorEvent = 0x08;        // DDE: -300 to -399, the tester's own codes
constexpr int kExecutionErrorEvent = 0x10;     // EXE: -200 to -299
constexpr int kCommandErrorEvent = 0x20;       // CME: -100 to -199
constexpr int kPowerOnEvent = 0x80;            // PON: the tester came up

// Bits of the status byte beside EAV and MAV.
constexpr int kEventSummary = 0x20;   // ESB: an enabled event is set
constexpr int kMasterSummary = 0x40;  // MSS: an enabled bit of the status byte is set

// The event an error queued with that code sets (0 for "No error").
int EventOfError(int code);

struct StatusRegisters {
    int events = kPowerOnEvent;
    int eventEnable = 0;
    int serviceEnable = 0;  // bit 6 is never enabled

    // The status byte with the queues' bits as given.
    int StatusByte(bool errorAvailable, bool messageAvailable) const;
};

}  // namespace sim
