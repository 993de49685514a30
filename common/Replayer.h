#pragma once
// Playing a recorded bus trace back to a host: each call the host makes is
// matched against the next recorded one. The same request (function, numbers,
// the bytes of a write) gets the recorded outcome: its status words, the bytes
// a read received, the descriptor ibdev returned, and a recorded failure fails
// again with its iberr. The first call that differs, or one past the end of
// the recording, fails with ENOL and yields a divergence report; every later
// call fails with ENOL as well, since the host has left the recorded session.
// The recording is read through once to be checked, then streamed as the host
// plays it, one call at a time.

#include "CallShape.h"
#include "TraceFile.h"

#include <cstddef>
#include <memory>
#include <string>

namespace talvane_common {

struct Recording {
    std::string name;     // the file, as the report names it
    std::size_t size = 0;  // the calls it holds
    std::unique_ptr<TraceReader> calls;  // at its first call
};

// Reads a trace file through (blank lines and lines that begin with '#'
// skipped). False with the reason (file line and what is wrong) for a file
// that cannot be read, holds a line that is not a trace line, or holds no call.
bool LoadRecording(const std::string& path, Recording& recording, std::string& why);
// The same from text already read.
bool ParseRecording(const std::string& text, Recording& recording, std::string& why);

class Replayer {
public:
    explicit Replayer(Recording recording);

    // Plays one host call. On a match the call takes the recorded outcome and
    // received holds what a read hands over; descriptor is what ibdev returns
    // (-1 after a failed one). Returns false at and after a divergence.
    bool Play(DriverCall& call, std::string& received, long& descriptor);

    bool Diverged() const { return m_diverged; }
    // Where and how the host left the recording, in lines for a person.
    const std::string& Report() const { return m_report; }
    std::size_t Played() const { return m_next; }
    std::size_t Size() const { return m_recording.size; }

private:
    void Diverge(const CallLine& host, const TraceLine* recorded, const std::string& trouble);

    Recording m_recording;
    std::size_t m_next = 0;
    bool m_diverged = false;
    std::string m_report;
};

}  // namespace talvane_common
