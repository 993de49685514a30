// Direct access to a simulated tester.

#include "TesterProbe.h"

namespace sim {

// Drives one simulated tester without the driver calls: a message goes straight to the device, its
// reply is drained piece by piece until the end mark, and Query chains the two steps.
const char* const kNoReply = "<no reply>";

TesterProbe::TesterProbe(const Scenario& scenario)
{
    sim::bus::Reset();
    m_tester = AttachTester(scenario);
}

void TesterProbe::Write(const std::string& message) { m_tester->Receive(message); }

bool TesterProbe::Read(std::string& reply)
{
    reply.clear();
    for (;;) {
        std::string part;
        bool end = false;
        // When the tester stops before an end mark, text already gathered still counts as a reply;
        // only an empty result is reported as none.
        if (!m_tester->Talk(1024, part, end))
            return !reply.empty();
        reply += part;
        if (end)
            break;
    }
    if (!reply.empty() && reply.back() == '\n')
        reply.pop_back();
    return true;
}

std::string TesterProbe::Query(const std::string& message)
{
    Write(message);
    std::string reply;
    return Read(reply) ? reply : kNoReply;
}

void TesterProbe::Pass(unsigned long milliseconds) { sim::bus::Advance(milliseconds); }

std::vector<std::string> SplitFields(const std::string& reply)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = reply.find(',', start);
        // "1,,3" gives "1", "" and "3"; an empty reply gives one empty field, never an empty list.
        fields.push_back(reply.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return fields;
        start = comma + 1;
    }
}

}  // namespace sim
