// Matching a host's calls against a recorded trace.

#include "Replayer.h"

#include <utility>

namespace talvane_common {
namespace {

// Reads the recording through: every line a trace line, at least one call.
bool Check(TraceReader& reader, const std::string& name, std::size_t& size, std::string& why)
{
    // Next returns false both at a clean end and at a bad line, so only why tells the two apart
    // after the loop.
    TraceLine line;
    size = 0;
    while (reader.Next(line, why))
        ++size;
    // A file of nothing but blank lines and '#' lines ends cleanly with no call counted, and is
    // refused here.
    if (why.empty() && size == 0)
        why = "it holds no driver call";
    if (why.empty())
        return true;
    why = name.empty() ? why : name + ", " + why;
    return false;
}

}  // namespace

bool ParseRecording(const std::string& text, Recording& recording, std::string& why)
{
    // This reader runs to its end in the check and cannot be rewound, so a second one over the
    // same text is kept for playing.
    TraceReader check;
    check.Take(text);
    if (!Check(check, recording.name, recording.size, why))
        return false;
    recording.calls.reset(new TraceReader);
    recording.calls->Take(text);
    return true;
}

bool LoadRecording(const std::string& path, Recording& recording, std::string& why)
{
    // The name is set before the check so that a later divergence report can name the file.
    recording.name = path;
    TraceReader check;
    if (!check.Open(path, why) || !Check(check, path, recording.size, why))
        return false;
    recording.calls.reset(new TraceReader);
    return recording.calls->Open(path, why);
}

Replayer::Replayer(Recording recording) : m_recording(std::move(recording)) {}

bool Replayer::Play(DriverCall& call, std::string& received, long& descriptor)
{
    received.clear();
    descriptor = -1;
    // m_diverged is never cleared, so after one mismatch the recording is not read any further.
    if (m_diverged) {
        call.Fail(ENOL);
        return false;
    }
    const CallLine host = Request(call.Line());
    TraceLine recorded;
    std::string trouble;
    // The count from the check bounds the reading, and a Recording without a reader counts as
    // ended. When Next is not called, trouble stays empty.
    const bool more = m_next < m_recording.size && m_recording.calls && m_recording.calls->Next(recorded, trouble);
    // Both sides pass through Request, so the recorded line is compared in the same form as the
    // host's call.
    if (!more || Request(recorded.call) != host) {
        if (more)
            Diverge(host, &recorded, "");
        else
            Diverge(host, nullptr, m_next < m_recording.size ? trouble : "");
        call.Fail(ENOL);
        return false;
    }
    // Only matched calls are counted, so Played leaves out the call that diverged.
    ++m_next;
    // A recorded failure fails again with its own iberr.
    call.Adopt(recorded.ibsta, (recorded.ibsta & kErr) ? recorded.iberr : 0, recorded.ibcntl);
    if (recorded.call.function == "ibrd" && recorded.call.hasBytes) {
        received = recorded.call.bytes;
        call.Received(received);
    }
    if (recorded.hasDescriptor)
        descriptor = recorded.descriptor;
    return true;
}

void Replayer::Diverge(const CallLine& host, const TraceLine* recorded, const std::string& trouble)
{
    m_diverged = true;
    // m_next still counts the matched calls here: after three matches the report names call 4.
    const std::size_t position = m_next + 1;
    std::string where = "call " + std::to_string(position);
    std::string text;
    if (recorded) {
        where += " (line " + std::to_string(m_recording.calls->LineNumber());
        where += m_recording.name.empty() ? ")" : " of " + m_recording.name + ")";
        text = Format(recorded->call);
    } else if (m_next < m_recording.size) {
        // The file changed, or could not be read on, after it was checked.
        text = "(the recording cannot be read on: " + (trouble.empty() ? std::string("it ends early") : trouble) + ")";
    } else {
        const std::size_t size = m_recording.size;
        text = "(the recording ends after " + std::to_string(size) + (size == 1 ? " call)" : " calls)");
    }
    m_report = "replay diverged at " + where + "\n";
    m_report += "  recorded: " + text + "\n";
    m_report += "  host:     " + Format(host) + "\n";
}

}  // namespace talvane_common
