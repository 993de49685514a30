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

// Gaps lie between neighbouring calls, so the call after one is always after + 1.
struct Gap {
    std::size_t after = 0;  // the call before it, from 0
    long long length = 0;
};

std::string CallText(const talvane_driver::Recording& recording, std::size_t index)
{
    return "call " + std::to_string(index + 1) + ": " + talvane_driver::Format(recording.calls[index].call);
}

}  // namespace

// The lanes have to be empty on entry, since the first call opens one only then. On false the
// timeline keeps what was laid out before the bad line.
bool TraceTimeline(const talvane_driver::Recording& recording, Timeline& timeline, std::string& why)
{
    timeline.title = "Where the host's time goes on the bus";
    timeline.subtitle = "talvane trace show " + recording.name + ": " + std::to_string(recording.calls.size()) +
                        " driver calls";
    timeline.laneHeading = "session";
    timeline.kinds = {Kind::Call, Kind::Gap};
    timeline.measuredBy = "the trace, first call to the end of the last";

    std::vector<Gap> gaps;
    // Both are on the trace's own clock: origin is the first call's start, cursor the end of the
    // latest call. Lanes hold times less origin.
    long long origin = 0, cursor = 0;
    std::size_t sessions = 0;
    for (std::size_t i = 0; i < recording.calls.size(); ++i) {
        const talvane_driver::TraceLine& line = recording.calls[i];
        long long start = 0;
        if (!Micros(line.time, start)) {
            why = recording.name + " line " + std::to_string(recording.lineNumbers[i]) + ": the time \"" + line.time +
                  "\" is not one the trace driver writes";
            return false;
        }
        if (i == 0)
            origin = cursor = start;
        // A call lasting 2600 from 10000 ends at 12600; if the next is stamped 12000, it is moved
        // to 12600 and no gap appears.
        start = std::max(start, cursor) - origin;
        const bool opens = line.call.function == "ibdev";
        if (timeline.lanes.empty() || (opens && timeline.lanes.size() < kMostTraceLanes)) {
            std::string name = opens ? "session " + std::to_string(++sessions) + ": " +
                                           talvane_driver::Format(line.call)
                                     : "before the first ibdev";
            // This lane will take the later sessions too, so its name says so. When the first lane
            // holds calls before any ibdev, the hundredth starts at session 99.
            if (opens && timeline.lanes.size() + 1 == kMostTraceLanes)
                name = "sessions " + std::to_string(sessions) + " on";
            // The lane starts at the end of the last call, not at its ibdev, so the gap before the
            // ibdev is drawn in the new lane.
            timeline.lanes.emplace_back(name, cursor - origin);
        } else if (opens) {
            ++sessions;
        }
        Lane& lane = timeline.lanes.back();
        if (start > lane.End()) {
            // The first call starts at 0, as its lane does, so i is at least 1 here and i - 1
            // cannot wrap.
            gaps.push_back(Gap{i - 1, start - lane.End()});
            lane.Add(Kind::Gap, start - lane.End(),
                     "gap after " + CallText(recording, i - 1) + ", before " + CallText(recording, i));
        }
        lane.Add(Kind::Call, std::max(0LL, line.micros), CallText(recording, i));
        cursor = origin + lane.End();
    }
    timeline.measured = cursor - origin;

    // A stable sort keeps gaps of equal length in the order of the trace.
    std::stable_sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.length > b.length; });
    Table table;
    table.id = "gaps";
    table.caption = "Gaps between driver calls, where the host or the library waited, the longest first";
    table.headers = {"#", "seconds", "after", "before"};
    for (std::size_t i = 0; i < gaps.size() && i < kMostGapsListed; ++i)
        table.rows.push_back({std::to_string(i + 1), Seconds(gaps[i].length), CallText(recording, gaps[i].after),
                              CallText(recording, gaps[i].after + 1)});
    if (gaps.size() > kMostGapsListed) {
        long long rest = 0;
        for (std::size_t i = kMostGapsListed; i < gaps.size(); ++i)
            rest += gaps[i].length;
        table.rows.push_back({"", Seconds(rest), std::to_string(gaps.size() - kMostGapsListed) + " shorter gaps", ""});
    }
    timeline.tables.push_back(std::move(table));
    return true;
}

}  // namespace talvane_profile
