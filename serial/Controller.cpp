// The USB-serial controllers' families and the first exchange with one.

#include "Controller.h"

#include <Deadline.h>

#include <algorithm>
#include <cstring>

namespace talvane_serial {
namespace {

const char kSaveNothing[] = "++savecfg 0\n";

const Family kFamilies[] = {
    {Dialect::Prologix, "prologix", "Prologix GPIB-USB Controller", "Prologix GPIB-USB Controller version 6.101",
     kSaveNothing, 3000, false, false, true},
    {Dialect::Ar488, "ar488", "AR488", "AR488 GPIB controller, ver. 0.51.29, 18/03/2024", "", 32000, true, true, true},
};
// An answer of no family: served as the commercial one.
const Family kUnmodelled = {Dialect::Prologix, "prologix", "", "", kSaveNothing, 3000, false, false, false};

// After the version line, further answers to the questions asked again are
// waited for until the line has been quiet this long.
constexpr long kQuietMs = 100;

}  // namespace

const Family* Families(std::size_t& count)
{
    count = sizeof kFamilies / sizeof kFamilies[0];
    return kFamilies;
}

const Family* FamilyNamed(const std::string& name)
{
    for (const Family& family : kFamilies)
        if (name == family.name)
            return &family;
    return nullptr;
}

const Family& FamilyOf(Dialect dialect)
{
    for (const Family& family : kFamilies)
        if (family.dialect == dialect)
            return family;
    return kFamilies[0];
}

const Family& FamilyOfVersion(const std::string& version)
{
    for (const Family& family : kFamilies)
        if (version.compare(0, std::strlen(family.versionBegins), family.versionBegins) == 0)
            return family;
    return kUnmodelled;
}

bool IsVersionAnswer(const std::string& line)
{
    return !line.empty() && line.size() <= VersionScanner::kMostVersion &&
           std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool VersionScanner::Feed(const char* bytes, std::size_t count, std::string& version)
{
    for (std::size_t i = 0; i < count; ++i) {
        const char c = bytes[i];
        if (c != '\n') {
            if (m_line.size() < kMostVersion + 1)
                m_line += c;
            else
                m_overlong = true;
            continue;
        }
        std::string line;
        line.swap(m_line);
        const bool overlong = m_overlong;
        m_overlong = false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (m_found) {
            ++m_after;
        } else if (!overlong && IsVersionAnswer(line)) {
            m_found = true;
            version = line;
        }
    }
    return m_found;
}

SerialResult OpenController(const std::string& device, const LineSettings& settings, SerialPort& port,
                            std::string& version)
{
    port.Close();
    SerialPort opened;
    SerialResult result = opened.Open(device, settings);
    if (!result.Ok())
        return result;
    const talvane_driver::Deadline time(kVersionWaitMs);
    VersionScanner scanner;
    unsigned asked = 0;
    bool found = false;
    char chunk[512];
    while (!found && !time.Passed()) {
        const talvane_driver::Deadline slice(kVersionAskEveryMs);
        result = opened.Write("++ver\n", slice.LeftMs());
        ++asked;
        while (result.Ok() && !found && !slice.Passed() && !time.Passed()) {
            std::size_t received = 0;
            result = opened.Read(chunk, sizeof chunk, std::min(slice.LeftMs(), time.LeftMs()), received);
            if (result.status == SerialStatus::TimedOut)
                result = SerialResult::Success();
            found = scanner.Feed(chunk, received, version);
        }
        if (!result.Ok() && result.status != SerialStatus::TimedOut)
            return result;
    }
    if (!found)
        return SerialResult{SerialStatus::TimedOut, "no answer to ++ver from " + device + " within " +
                                                        std::to_string(kVersionWaitMs / 1000) + " s (" +
                                                        std::to_string(settings.baud) +
                                                        " baud): is it a GPIB controller, at TALVANE_LAN_BAUD?"};
    // The questions asked again may be answered yet: those answers are
    // waited out, so that none is taken for a reply of the tester.
    const talvane_driver::Deadline rest(2 * kVersionAskEveryMs);  // a line that keeps sending holds no open up
    while (asked > 1 && scanner.LinesAfter() + 1 < asked && !rest.Passed()) {
        std::size_t received = 0;
        const SerialResult quiet = opened.Read(chunk, sizeof chunk, std::min(kQuietMs, rest.LeftMs()), received);
        if (quiet.status == SerialStatus::TimedOut)
            break;
        if (!quiet.Ok())
            return quiet;
        std::string ignored;
        scanner.Feed(chunk, received, ignored);
    }
    port = std::move(opened);
    return SerialResult::Success();
}

}  // namespace talvane_serial
