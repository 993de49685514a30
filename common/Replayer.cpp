// Matching a host's calls against a recorded trace.

#include "Replayer.h"

#include <fstream>
#include <sstream>
#include <utility>

namespace talvane_driver {

bool ParseRecording(const std::string& text, Recording& recording, std::string& why)
{
    std::istringstream lines(text);
    std::string line;
    std::size_t number = 0;
    recording.calls.clear();
    recording.lineNumbers.clear();
    while (std::getline(lines, line)) {
        ++number;
        if (line.empty() || line == "\r" || line[0] == '#')
            continue;
        TraceLine call;
        std::string reason;
        if (!Parse(line, call, reason)) {
            why = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
        if (call.call.function == "ibdev" && !(call.ibsta & kErr) && !call.hasDescriptor) {
            why = "line " + std::to_string(number) + ": an ibdev line without the descriptor it returned";
            return false;
        }
        recording.calls.push_back(call);
        recording.lineNumbers.push_back(number);
    }
    return true;
}

bool LoadRecording(const std::string& path, Recording& recording, std::string& why)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        why = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    recording.name = path;
    if (!ParseRecording(text.str(), recording, why)) {
        why = path + ", " + why;
        return false;
    }
    return true;
}

Replayer::Replayer(Recording recording) : m_recording(std::move(recording)) {}

bool Replayer::Play(DriverCall& call, std::string& received, long& descriptor)
{
    received.clear();
    descriptor = -1;
    if (m_diverged) {
        call.Fail(ENOL);
        return false;
    }
    const CallLine host = Request(call.Line());
    if (m_next >= m_recording.calls.size() || Request(m_recording.calls[m_next].call) != host) {
        Diverge(host);
        call.Fail(ENOL);
        return false;
    }
    const TraceLine& recorded = m_recording.calls[m_next++];
    call.Adopt(recorded.ibsta, recorded.iberr < 0 ? 0 : recorded.iberr, recorded.ibcntl);
    if (recorded.call.function == "ibrd" && recorded.call.hasBytes) {
        received = recorded.call.bytes;
        call.Received(received);
    }
    if (recorded.hasDescriptor)
        descriptor = recorded.descriptor;
    return true;
}

void Replayer::Diverge(const CallLine& host)
{
    m_diverged = true;
    const std::size_t position = m_next + 1;
    std::string where = "call " + std::to_string(position);
    std::string recorded;
    if (m_next < m_recording.calls.size()) {
        where += " (line " + std::to_string(m_recording.lineNumbers[m_next]);
        where += m_recording.name.empty() ? ")" : " of " + m_recording.name + ")";
        recorded = Format(m_recording.calls[m_next].call);
    } else {
        const std::size_t size = m_recording.calls.size();
        recorded = "(the recording ends after " + std::to_string(size) + (size == 1 ? " call)" : " calls)");
    }
    m_report = "replay diverged at " + where + "\n";
    m_report += "  recorded: " + recorded + "\n";
    m_report += "  host:     " + Format(host) + "\n";
}

}  // namespace talvane_driver
