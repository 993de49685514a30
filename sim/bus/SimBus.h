#pragma once
// The simulated GPIB bus: board 0 with devices on it, for tests, the demo and
// dry runs of host programs. Its driver library (drivers/simbus, an
// NI-488.2-compatible face over this bus) is what the library under test loads
// through TALVANE_GPIB_LIBRARY like a station's driver; a test links it as well
// and drives the bus through this API: plug a device in at an address, run the
// exchange, read back the transcript.
//
// Transcript lines, one per driver call, with the sleeps and notes interleaved:
//   ibdev 0 4 0 12 1 0        ibwrt 1 "*IDN?"        ibrd 1 1024 "SIM,1\n"
//   ibwait 1 0                ibtmo 1 12             ibonl 1 0
//   sleep 200                 sleepex 100            msgbox "Fail to Set Ibtmo()"
// A failed call ends with " ERR <mnemonic>", an injected failure with
// " ERR <mnemonic> (injected)".

#include <common/Ni488Codes.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// SIMBUS_STATIC: the bus is compiled into a library of its own (the simulated
// station driver), its C++ API kept inside that library.
#if defined(SIMBUS_STATIC)
#  define SIMBUS_API
#elif defined(_WIN32)
#  if defined(SIMBUS_BUILDING)
#    define SIMBUS_API __declspec(dllexport)
#  else
#    define SIMBUS_API __declspec(dllimport)
#  endif
#else
#  define SIMBUS_API __attribute__((visibility("default")))
#endif

namespace sim::bus {

// The NI-488.2 error codes a test injects or expects (sim::bus::EABO, ...) and
// the status byte's bits a device sets, from the one vocabulary of common/.
using talvane_common::EABO;
using talvane_common::EARG;
using talvane_common::ECIC;
using talvane_common::EDVR;
using talvane_common::ENEB;
using talvane_common::ENOL;
using talvane_common::kErrorAvailable;
using talvane_common::kMessageAvailable;

// What a long-running station keeps of a record (the transcript, the messages
// a device received): 0 in a field sets no bound of that kind.
struct TranscriptBounds {
    std::size_t lines = 0;
    std::size_t bytes = 0;  // of text, as the lines hold it
};

// Lines in order, oldest first, in memory that stays bounded: once they reach
// twice a bound, in number or in bytes, the oldest are dropped down to that
// bound, so a station that runs for days holds its most recent lines. The
// newest line always stays, however long.
class SIMBUS_API BoundedLines {
public:
    void Add(std::string line, const TranscriptBounds& bounds);
    void Clear();
    const std::vector<std::string>& Lines() const { return m_lines; }
    // Lines added since the last Clear, the dropped ones counted.
    std::size_t Added() const { return m_added; }

private:
    std::vector<std::string> m_lines;
    std::size_t m_bytes = 0;
    std::size_t m_added = 0;
};

// A device on the bus, seen from the controller.
class SIMBUS_API Device {
public:
    virtual ~Device();
    // One message that the controller wrote; EOI came with its last byte.
    virtual void Receive(const std::string& message) = 0;
    // The controller reads up to max bytes. Give what there is to send and set
    // end with the last byte of a message; false when there is nothing to send,
    // so that the read times out.
    virtual bool Talk(std::size_t max, std::string& bytes, bool& end) = 0;
    // The status byte a serial poll reads (IEEE 488.2: MAV in bit 4 while a
    // reply waits to be read); 0 unless the device keeps one.
    virtual int StatusByte() const;
    // Selected device clear: the device drops its input and its replies.
    virtual void Clear();
};

// A device that answers with whole messages from an output queue; a message
// that the controller reads in parts stays queued until it is read to its end.
class SIMBUS_API QueuedDevice : public Device {
public:
    void Receive(const std::string& message) override;
    bool Talk(std::size_t max, std::string& bytes, bool& end) override;
    // MAV while a reply, or the rest of one, is queued.
    int StatusByte() const override;
    void Clear() override { DropOutput(); }
    // Every message received, in order; the most recent ones only, within
    // the transcript's bounds, once the station has set them.
    const std::vector<std::string>& Received() const { return m_received.Lines(); }

protected:
    virtual void Handle(const std::string& message) = 0;
    void Reply(const std::string& message);
    // IEEE 488.2: replies not read when a new message arrives are dropped.
    void DropOutput();
    bool HasOutput() const { return !m_output.empty(); }

private:
    BoundedLines m_received;
    std::deque<std::string> m_output;
    std::size_t m_offset = 0;
};

// A fixed dialogue: a message that matches a scripted one exactly is answered
// with its reply (a list of replies is given in turn, the last one repeating);
// anything else gets no reply. Replies are sent as given, terminator included.
class SIMBUS_API ScriptedDevice : public QueuedDevice {
public:
    ScriptedDevice& Answer(const std::string& message, const std::string& reply);
    ScriptedDevice& AnswerInTurn(const std::string& message, const std::vector<std::string>& replies);
    // Queues a reply to the next read whatever was written.
    ScriptedDevice& Push(const std::string& reply);

protected:
    void Handle(const std::string& message) override;

private:
    struct Replies {
        std::vector<std::string> texts;
        std::size_t next = 0;
    };
    std::map<std::string, Replies> m_script;
};

// Answers through a function: given a message, it returns true and sets the
// reply, or returns false for no reply.
class SIMBUS_API ResponderDevice : public QueuedDevice {
public:
    using Responder = std::function<bool(const std::string& message, std::string& reply)>;
    explicit ResponderDevice(Responder responder);

protected:
    void Handle(const std::string& message) override;

private:
    Responder m_responder;
};

// --- the bus ---------------------------------------------------------------

// No devices, an empty transcript, no faults, descriptors from 1 again, the
// clock at 0 in virtual time.
SIMBUS_API void Reset();
SIMBUS_API void Attach(int address, std::shared_ptr<Device> device);
SIMBUS_API std::shared_ptr<ScriptedDevice> AttachScripted(int address = 4);
SIMBUS_API void Detach(int address);

// Serial poll of the device at the address, under the bus lock: its status
// byte, or -1 when no device is there. Not a driver call of the six: nothing
// in the transcript.
SIMBUS_API int SerialPoll(int address);
// Selected device clear of the device at the address; false when none is there.
SIMBUS_API bool DeviceClear(int address);
// Runs work under the bus lock, so that a change to a device's state made
// from outside a driver call (the handset's own test interface) never meets
// a driver call of another thread half done.
SIMBUS_API void UnderBusLock(const std::function<void()>& work);

SIMBUS_API std::vector<std::string> Transcript();
SIMBUS_API void ClearTranscript();
// The transcript's lines since the reset or the last ClearTranscript, those
// dropped to its bounds counted: the number of the next line, without a copy.
SIMBUS_API std::size_t TranscriptLength();
// Keeps at least the most recent lines of the transcript and at most twice as
// many, for a station that runs for hours; 0 (the default, and after Reset)
// keeps every line.
SIMBUS_API void KeepTranscriptLines(std::size_t lines);
// The same in bytes of transcript text: a quoted binary byte takes four.
SIMBUS_API void KeepTranscriptBytes(std::size_t bytes);
// The bounds in force; the messages a device received are kept within them too.
SIMBUS_API TranscriptBounds KeptTranscript();
// A line of the test's own, such as a message box shown.
SIMBUS_API void Note(const std::string& line);
// The library slept: "sleep N" or "sleepex N", and virtual time moves on.
SIMBUS_API void RecordSleep(unsigned long milliseconds, bool alertable);

// The call after the next (k - 1) calls fails with the given error (k >= 1).
SIMBUS_API void FailCall(int k, int error);
// The next call of that function ("ibwrt", "ibrd", ...) fails with the error.
SIMBUS_API void FailNext(const std::string& function, int error);
// The next call of that function times out, as when no reply comes: EABO and
// TIMO after the descriptor's time-out on the bus clock. (A fault injected by
// FailCall or FailNext takes no time, as an abort does not.)
SIMBUS_API void TimeOutNext(const std::string& function);
// Driver calls made since Reset.
SIMBUS_API int CallCount();
// The calls since Reset that ended in ERR, and the status words the last of
// them ended with: a host that sees a failure only after the calls that
// followed it (a read that timed out, then the device taken off line) still
// finds the failed call's own words.
struct FailedCalls {
    unsigned long count = 0;
    int ibsta = 0;
    int iberr = 0;
    long ibcntl = 0;
};
SIMBUS_API FailedCalls Failures();

// A check that every driver call makes before its work, under the bus lock: -1
// lets the call go on, an NI-488.2 error (0 and above) fails it with that
// error. A library that carries the bus sets it as it loads, to start its
// board on the first call; null (the default) lets every call go on. Kept
// across Reset.
using CallGate = int (*)();
SIMBUS_API void SetCallGate(CallGate gate);
// What the gate answers now, as the next driver call would see it.
SIMBUS_API int AskCallGate();

// Milliseconds since Reset: virtual time (sleeps and time-outs move it), or
// the steady clock once real time is chosen.
SIMBUS_API unsigned long long Now();
SIMBUS_API void UseRealTime(bool real);
// Lets time pass on the bus clock (a slow device, for instance).
SIMBUS_API void Advance(unsigned long milliseconds);

// "\n" for a line feed and so on: the quoting used in transcript lines.
SIMBUS_API std::string Quote(const std::string& bytes);

}  // namespace sim::bus
