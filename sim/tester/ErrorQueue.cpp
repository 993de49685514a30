// Error texts and the error queue of the simulated tester.

#include "ErrorQueue.h"

namespace sim {
namespace {

struct ErrorEntry {
    int code;
    const char* text;
};

const ErrorEntry kErrors[] = {
    {0, "No error"},
    {-100, "Command error"},
    {-102, "Syntax error"},
    {-103, "Invalid separator"},
    {-104, "Data type error"},
    {-108, "Parameter not allowed"},
    {-109, "Missing parameter"},
    {-113, "Undefined header"},
    {-151, "Invalid string data"},
    {-221, "Settings conflict"},
    {-222, "Data out of range"},
    {-224, "Illegal parameter value"},
    {-230, "Data corrupt or stale"},
    {-241, "Hardware missing"},
    {-310, "System error"},
    {-350, "Queue overflow"},
    {201, "IDLE mode"},
    {210, "FETCH Timeout"},
};

}  // namespace

const char* ErrorText(int code)
{
    for (const ErrorEntry& entry : kErrors)
        if (entry.code == code)
            return entry.text;
    return "Device-specific error";
}

void ErrorQueue::Push(int code, const std::string& detail)
{
    std::string entry = std::to_string(code) + ",\"" + ErrorText(code);
    if (!detail.empty())
        entry += "; " + detail;
    entry += "\"";
    if (m_log.size() < 1000)
        m_log.push_back(entry);
    if (m_entries.size() >= kCapacity)
        m_entries.back() = "-350,\"Queue overflow\"";
    else
        m_entries.push_back(entry);
}

std::string ErrorQueue::Next()
{
    if (!m_stuck.empty())
        return m_stuck;
    if (m_entries.empty())
        return "0,\"No error\"";
    std::string entry = m_entries.front();
    m_entries.pop_front();
    return entry;
}

}  // namespace sim
