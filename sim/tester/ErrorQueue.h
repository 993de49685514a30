#pragma once
// The tester's error queue as ":SYST:ERR?" reads it: oldest entry first, each
// as <code>,"<text>", 0,"No error" when it is empty, and -350 "Queue overflow"
// in place of the last entry when more errors arrive than it holds.

#include <deque>
#include <string>

namespace sim {

// The error codes the simulated tester queues: the standard SCPI codes it
// reports, and two of the tester's own (201 a call lost to idle mode, 210 a
// measurement that timed out).
enum ScpiError : int {
    kNoError = 0,
    kCommandError = -100,
    kSyntaxError = -102,
    kInvalidSeparator = -103,
    kDataType = -104,
    kParameterNotAllowed = -108,
    kMissingParameter = -109,
    kUndefinedHeader = -113,
    kInvalidString = -151,
    kSettingsConflict = -221,
    kOutOfRange = -222,
    kTooMuchData = -223,
    kIllegalValue = -224,
    kOutOfMemory = -225,
    kStale = -230,
    kHardwareMissing = -241,
    kSystemError = -310,
    kQueueOverflow = -350,
    kIdleMode = 201,
    kFetchTimeout = 210,
};

// A command error (-100 to -199): the rest of the message is not executed.
bool IsCommandError(int code);

// The standard text of a SCPI error code ("Undefined header" for -113), or
// "Device-specific error" for a code of the tester's own without one.
const char* ErrorText(int code);

// An entry as ":SYST:ERR?" answers it: <code>,"<text>", or <code>,"<text>;
// <detail>" when a detail is given.
std::string ErrorEntry(int code, const std::string& detail = std::string());

class ErrorQueue {
public:
    static constexpr std::size_t kCapacity = 16;

    // An entry with the code's standard text, followed by "; detail" if given.
    void Push(int code, const std::string& detail = std::string());
    // The oldest entry, removed; 0,"No error" when there is none.
    std::string Next();
    void Clear() { m_entries.clear(); }
    bool Empty() const { return m_entries.empty(); }
    std::size_t Size() const { return m_entries.size(); }
    // Entries that stay: every read answers with this entry and it never goes.
    void SetStuckEntry(const std::string& entry) { m_stuck = entry; }
    // Every entry ever queued, also those read or cleared since: what went
    // wrong in a run, whatever drained the queue.
    const std::deque<std::string>& Log() const { return m_log; }

private:
    std::deque<std::string> m_entries;
    std::deque<std::string> m_log;
    std::string m_stuck;
};

}  // namespace sim
