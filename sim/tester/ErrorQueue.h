#pragma once
// The tester's error queue as ":SYST:ERR?" reads it: oldest entry first, each
// as <code>,"<text>", 0,"No error" when it is empty, and -350 "Queue overflow"
// in place of the last entry when more errors arrive than it holds.

#include <deque>
#include <string>

namespace sim {

// The standard text of a SCPI error code ("Undefined header" for -113), or
// "Device-specific error" for a code of the tester's own without one.
const char* ErrorText(int code);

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
