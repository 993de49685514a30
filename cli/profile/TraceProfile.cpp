// Laying a bus trace out as a profile.

#include "TraceProfile.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace talvane_profile {
namespace {

// Days from 1970-01-01 to a civil date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long year, unsigned month, unsigned day)
{
    // Years are counted from March, so that a leap day falls at the very end; January and February
    // belong to the year before.
    year -= month <= 2;
    // Integer division cuts toward zero, so a negative year is shifted by 399 to land in the era
    // below it.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // March is month 0 and February 11; for April, (153 * 1 + 2) / 5 gives the 31 days of March
    // before it.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01 the year becomes 1969, era 4, year of era 369, day of year 306 and day of era
    // 135080; 4 * 146097 + 135080 is 719468, so the result is 0.
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

// "YYYY-MM-DD hh:mm:ss.mmm" in microseconds of its own day count; the trace's
// local time is taken as it stands, since only differences count.
bool Micros(const std::string& text, long long& micros)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0, used = 0;
    // The %n is not counted in the result of 7; it tells how far the scan came, so that text after
    // the milliseconds is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d%n", &year, &month, &day, &hour, &minute, &second,
                    &milli, &used) != 7 ||
        static_cast<std::size_t>(used) != text.size() || month < 1 || month > 12 || day < 1 || day > 31 ||
        hour > 23 || minute > 59 || second > 60)
        return false;
    const long long seconds = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                              hour * 3600 + minute * 60 + second;
    micros = seconds * 1000000 + milli * 1000LL;
    return true;
}

struct Gap {
    long long length = 0;
    std::string after, before;  // the calls around it
};

// The call as the page names it, clipped: the gaps and bars keep no more of a
// call with a megabyte of bytes than its first ones.
std::string CallText(const talvane_common::TraceLine& line, std::size_t number)
{
    return Clipped("call " + std::to_string(number) + ": " + talvane_common::Format(line.call));
}

// The longest gaps, and the sum and count of the others, in memory that stays
// bounded however long the trace is.
class LongestGaps {
public:
    void Add(Gap gap)
    {
        m_gaps.push_back(std::move(gap));
        if (m_gaps.size() >= 2 * kMostGapsListed)
            Trim();
    }

    std::vector<Gap> Longest()
    {
        Trim();
        return m_gaps;
    }
    long long Rest() const { return m_rest; }
    std::size_t RestCount() const { return m_restCount; }

private:
    void Trim()
    {
        std::stable_sort(m_gaps.begin(), m_gaps.end(), [](const Gap& a, const Gap& b) { return a.length > b.length; });
        for (std::size_t i = kMostGapsListed; i < m_gaps.size(); ++i) {
            m_rest += m_gaps[i].length;
            ++m_restCount;
        }
        if (m_gaps.size() > kMostGapsListed)
            m_gaps.resize(kMostGapsListed);
    }

    std::vector<Gap> m_gaps;
    long long m_rest = 0;
    std::size_t m_restCount = 0;
};

// A session's lane as a station engineer names it: the descriptor the ibdev
// returned and the device it opened, "ud 1: gpib0,4" (",96" for a secondary
// address), so that three sessions of one device are told apart.
std::string SessionName(const talvane_common::TraceLine& line)
{
    const std::vector<long>& numbers = line.call.numbers;  // board, primary, secondary, ...
    std::string device = "gpib" + (numbers.empty() ? std::string("?") : std::to_string(numbers[0]));
    if (numbers.size() > 1)
        device += "," + std::to_string(numbers[1]);
    if (numbers.size() > 2 && numbers[2] != 0)
        device += "," + std::to_string(numbers[2]);
    return (line.hasDescriptor ? "ud " + std::to_string(line.descriptor) : std::string("failed ibdev")) + ": " + device;
}

}  // namespace

bool TraceTimeline(const std::string& path, Timeline& timeline, std::string& why)
{
    talvane_common::TraceReader reader;
    if (!reader.Open(path, why))
        return false;
    timeline.title = "Where the host's time goes on the bus";
    timeline.laneHeading = "session";
    timeline.whole = "The trace's time";
    timeline.kinds = {Kind::Call, Kind::Gap};
    timeline.measuredBy = "the trace, first call to the end of the last";

    LongestGaps gaps;
    long long origin = 0, cursor = 0;
    std::size_t sessions = 0;
    std::size_t number = 0;
    std::string previous;  // the call before, as the page names it
    // A trace without a clock: every call of no length and every stamp the
    // first one's is one recorded in virtual time, whose calls the trace
    // driver saw but whose bus time it never saw pass.
    std::string firstTime;
    bool timed = false;
    std::vector<std::size_t> calls;  // per lane
    talvane_common::TraceLine line;
    while (reader.Next(line, why)) {
        ++number;
        long long start = 0;
        if (!Micros(line.time, start)) {
            why = path + " line " + std::to_string(reader.LineNumber()) + ": the time is not one the trace driver writes";
            return false;
        }
        if (number == 1) {
            origin = cursor = start;
            firstTime = line.time;
        }
        timed = timed || line.micros > 0 || line.time != firstTime;
        start = std::max(start, cursor) - origin;
        const bool opens = line.call.function == "ibdev";
        if (opens)
            ++sessions;
        if (timeline.lanes.empty() || (opens && timeline.lanes.size() < kMostTraceLanes)) {
            std::string name = opens ? SessionName(line) : "before the first ibdev";
            if (opens && timeline.lanes.size() + 1 == kMostTraceLanes)
                name = "sessions " + std::to_string(sessions) + " on";
            timeline.lanes.emplace_back(name, cursor - origin);
            calls.push_back(0);
        }
        ++calls.back();
        Lane& lane = timeline.lanes.back();
        const std::string text = CallText(line, number);
        if (start > lane.End()) {
            gaps.Add(Gap{start - lane.End(), previous, text});
            lane.Add(Kind::Gap, start - lane.End(), "gap after " + previous + ", before " + text);
        }
        lane.Add(Kind::Call, std::max(0LL, line.micros), text);
        cursor = origin + lane.End();
        previous = text;
    }
    if (!why.empty()) {
        why = path + ", " + why;
        return false;
    }
    timeline.subtitle = "talvane trace show " + path + ": " + std::to_string(number) + " driver calls";
    timeline.measured = cursor - origin;
    if (number > 0 && !timed) {
        timeline.noTimes = "Recorded in virtual time (no wall times): every call takes 0 s and starts at " +
                           firstTime + ", so this page counts the calls and draws no time.";
        Table table;
        table.id = "calls";
        table.caption = "Driver calls per session";
        table.headers = {"session", "driver calls"};
        for (std::size_t i = 0; i < timeline.lanes.size(); ++i)
            table.rows.push_back({timeline.lanes[i].Name(), std::to_string(calls[i])});
        timeline.tables.push_back(std::move(table));
        return true;
    }

    Table table;
    table.id = "gaps";
    table.caption = "Gaps between driver calls, where the host or the library waited, the longest first";
    table.headers = {"#", "seconds", "after", "before"};
    const std::vector<Gap> longest = gaps.Longest();
    for (std::size_t i = 0; i < longest.size(); ++i)
        table.rows.push_back({std::to_string(i + 1), Seconds(longest[i].length), longest[i].after, longest[i].before});
    if (gaps.RestCount() > 0)
        table.rows.push_back({"", Seconds(gaps.Rest()), std::to_string(gaps.RestCount()) + " shorter gaps", ""});
    timeline.tables.push_back(std::move(table));
    return true;
}

}  // namespace talvane_profile
