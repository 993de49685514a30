// The device building blocks of the simulated bus.

#include "SimBus.h"

#include <cstddef>
#include <utility>

namespace sim::bus {

Device::~Device() = default;

int Device::StatusByte() const { return 0; }

void Device::Clear() {}

int QueuedDevice::StatusByte() const { return m_output.empty() ? 0 : kMessageAvailable; }

void BoundedLines::Add(std::string line, const TranscriptBounds& bounds)
{
    m_bytes += line.size();
    ++m_added;
    m_lines.push_back(std::move(line));
    const bool tooMany = bounds.lines > 0 && m_lines.size() >= 2 * bounds.lines;
    const bool tooBig = bounds.bytes > 0 && m_bytes >= 2 * bounds.bytes;
    if (!tooMany && !tooBig)
        return;
    std::size_t drop = 0;
    while (drop + 1 < m_lines.size() && ((bounds.lines > 0 && m_lines.size() - drop > bounds.lines) ||
                                         (bounds.bytes > 0 && m_bytes > bounds.bytes))) {
        m_bytes -= m_lines[drop].size();
        ++drop;
    }
    m_lines.erase(m_lines.begin(), m_lines.begin() + static_cast<std::ptrdiff_t>(drop));
}

void BoundedLines::Clear()
{
    m_lines.clear();
    m_bytes = 0;
    m_added = 0;
}

void QueuedDevice::Receive(const std::string& message)
{
    m_received.Add(message, KeptTranscript());
    Handle(message);
}

bool QueuedDevice::Talk(std::size_t max, std::string& bytes, bool& end)
{
    if (m_output.empty())
        return false;
    const std::string& front = m_output.front();
    const std::size_t left = front.size() - m_offset;
    const std::size_t take = left < max ? left : max;
    bytes.assign(front, m_offset, take);
    m_offset += take;
    end = m_offset == front.size();
    if (end) {
        m_output.pop_front();
        m_offset = 0;
    }
    return true;
}

void QueuedDevice::Reply(const std::string& message) { m_output.push_back(message); }

void QueuedDevice::DropOutput()
{
    m_output.clear();
    m_offset = 0;
}

ScriptedDevice& ScriptedDevice::Answer(const std::string& message, const std::string& reply)
{
    return AnswerInTurn(message, std::vector<std::string>{reply});
}

ScriptedDevice& ScriptedDevice::AnswerInTurn(const std::string& message, const std::vector<std::string>& replies)
{
    m_script[message] = Replies{replies, 0};
    return *this;
}

ScriptedDevice& ScriptedDevice::Push(const std::string& reply)
{
    Reply(reply);
    return *this;
}

void ScriptedDevice::Handle(const std::string& message)
{
    auto found = m_script.find(message);
    if (found == m_script.end() || found->second.texts.empty())
        return;
    Replies& replies = found->second;
    Reply(replies.texts[replies.next]);
    if (replies.next + 1 < replies.texts.size())
        ++replies.next;
}

ResponderDevice::ResponderDevice(Responder responder) : m_responder(std::move(responder)) {}

void ResponderDevice::Handle(const std::string& message)
{
    std::string reply;
    if (m_responder && m_responder(message, reply))
        Reply(reply);
}

}  // namespace sim::bus
