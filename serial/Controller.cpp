// The first exchange with a USB-serial controller.

#include "Controller.h"

#include <common/Deadline.h>

#include <algorithm>

namespace talvane_serial {
namespace {

using talvane_common::VersionAnswer;
using talvane_common::VersionState;

// After the version line, further answers to the questions asked again are
// waited for until the line has been quiet this long.
constexpr long kQuietMs = 100;

}  // namespace

bool VersionScanner::Feed(const char* bytes, std::size_t count, VersionAnswer& answer)
{
    for (std::size_t i = 0; i < count; ++i) {
        const char c = bytes[i];
        if (c != '\n') {
            if (m_line.size() < talvane_common::kMostVersionAnswer)
                m_line += c;
            else
                m_overlong = true;
            continue;
        }
        std::string line;
        line.swap(m_line);
        const bool overlong = m_overlong;
        m_overlong = false;
        if (m_found) {
            ++m_after;
            continue;
        }
        if (overlong)
            continue;
        VersionAnswer parsed = talvane_common::ParseVersionAnswer(line + '\n');
        if (parsed.state == VersionState::Answered) {
            m_found = true;
            answer = std::move(parsed);
        }
    }
    return m_found;
}

SerialResult OpenController(const std::string& device, const LineSettings& settings, SerialPort& port,
                            VersionAnswer& answer)
{
    port.Close();
    SerialPort opened;
    SerialResult result = opened.Open(device, settings);
    if (!result.Ok())
        return result;
    // The questions stop a quiet wait before the 3 s, so that the wait for
    // the answers to the questions asked again ends within them too.
    const talvane_common::Deadline whole(kVersionWaitMs);
    const talvane_common::Deadline time(kVersionWaitMs - kQuietMs);
    VersionScanner scanner;
    unsigned asked = 0;
    bool found = false;
    char chunk[512];
    while (!found && !time.Passed()) {
        const talvane_common::Deadline slice(kVersionAskEveryMs);
        result = opened.Write("++ver\n", slice.LeftMs());
        ++asked;
        while (result.Ok() && !found && !slice.Passed() && !time.Passed()) {
            std::size_t received = 0;
            result = opened.Read(chunk, sizeof chunk, std::min(slice.LeftMs(), time.LeftMs()), received);
            if (result.status == SerialStatus::TimedOut)
                result = SerialResult::Success();
            found = scanner.Feed(chunk, received, answer);
        }
        if (!result.Ok() && result.status != SerialStatus::TimedOut)
            return result;
    }
    if (!found)
        return SerialResult{SerialStatus::TimedOut, "no answer to ++ver from " + device + " within " +
                                                        std::to_string(kVersionWaitMs / 1000) + " s at " +
                                                        std::to_string(settings.baud) +
                                                        " baud: is it a GPIB controller, at that rate?"};
    // The questions asked again may be answered yet: those answers are
    // waited out, so that none is taken for a reply of the tester; a line
    // that keeps sending holds the open up no longer than this, and never
    // past the 3 s.
    const talvane_common::Deadline rest(std::min(2 * kVersionAskEveryMs, whole.LeftMs()));
    while (asked > 1 && scanner.LinesAfter() + 1 < asked && !rest.Passed()) {
        std::size_t received = 0;
        const SerialResult quiet = opened.Read(chunk, sizeof chunk, std::min(kQuietMs, rest.LeftMs()), received);
        if (quiet.status == SerialStatus::TimedOut)
            break;
        if (!quiet.Ok())
            return quiet;
        VersionAnswer ignored;
        scanner.Feed(chunk, received, ignored);
    }
    port = std::move(opened);
    return SerialResult::Success();
}

}  // namespace talvane_serial
