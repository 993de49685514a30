// Error texts and the error queue of the simulated tester.

#include "ErrorQueue.h"

namespace sim {
namespace {

// Turns error codes into texts and keeps the queue that error queries drain. Push formats an entry
// through ErrorEntry, which takes its text from kErrors, and adds it to both the log and the
// queue; Next hands entries out oldest first.
struct KnownError {
    int code;
    const char* text;
};

const KnownError kErrors[] = {
    {kNoError, "No error"},
    {kCommandError, "Command error"},
    {kSyntaxError, "Syntax error"},
    {kInvalidSeparator, "Invalid separator"},
    {kDataType, "Data type error"},
    {kParameterNotAllowed, "Parameter not allowed"},
    {kMissingParameter, "Missing parameter"},
    {kUndefinedHeader, "Undefined header"},
    {kInvalidString, "Invalid string data"},
    {kSettingsConflict, "Settings conflict"},
    {kOutOfRange, "Data out of range"},
    {kTooMuchData, "Too much data"},
    {kIllegalValue, "Illegal parameter value"},
    {kOutOfMemory, "Out of memory"},
    {kStale, "Data corrupt or stale"},
    {kHardwareMissing, "Hardware missing"},
    {kSystemError, "System error"},
    {kQueueOverflow, "Queue overflow"},
    {kIdleMode, "IDLE mode"},
    {kFetchTimeout, "FETCH Timeout"},
};

}  // namespace

// Both comparisons run downwards: -199 is still a command error, -200 is not.
bool IsCommandError(int code) { return code <= kCommandError && code > kCommandError - 100; }

const char* ErrorText(int code)
{
    for (const KnownError& entry : kErrors)
        if (entry.code == code)
            return entry.text;
    return "Device-specific error";
}

std::string ErrorEntry(int code, const std::string& detail)
{
    std::string entry = std::to_string(code) + ",\"" + ErrorText(code);
    if (!detail.empty())
        entry += "; " + detail;
    return entry + "\"";
}

void ErrorQueue::Push(int code, const std::string& detail)
{
    const std::string entry = ErrorEntry(code, detail);
    // The log stops growing at 1000 entries, while the queue below goes on working.
    if (m_log.size() < 1000)
        m_log.push_back(entry);
    // With 16 entries waiting, the 17th error overwrites the newest with -350 and is itself kept
    // in the log alone.
    if (m_entries.size() >= kCapacity)
        m_entries.back() = ErrorEntry(kQueueOverflow);
    else
        m_entries.push_back(entry);
}

std::string ErrorQueue::Next()
{
    // A stuck entry hides the queue without removing anything from it.
    if (!m_stuck.empty())
        return m_stuck;
    if (m_entries.empty())
        return ErrorEntry(kNoError);
    std::string entry = m_entries.front();
    m_entries.pop_front();
    return entry;
}

}  // namespace sim
