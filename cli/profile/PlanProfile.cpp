// Laying the demo plan's events out as a profile.

#include "PlanProfile.h"

#include "WaitOwners.h"

#include <algorithm>
#include <map>
#include <utility>

namespace talvane_profile {
namespace {

constexpr long long kMicrosPerMs = 1000;

// A library sleep, its owner and its place in a poll.
struct Wait {
    const PlanEvent* event = nullptr;
    std::string step;
    std::string during;
    const WaitOwner* owner = nullptr;
    bool status = false;  // a status wait, else a settle
    int pass = 0;    // a status wait's pass in its run of waits, from 1
    int passes = 0;  // and the number of them
};

bool IsTransfer(const std::string& line) { return line.rfind("ibwrt ", 0) == 0 || line.rfind("ibrd ", 0) == 0; }

bool IsSleep(const std::string& line) { return line.rfind("sleep", 0) == 0; }

// The rule for a station that keeps a transcript: a wait is a status wait
// when the next driver call after it (and after any sleeps that follow it) is
// the write of a status condition query.
bool BeforeStatusQuery(const std::vector<std::string>& transcript, std::size_t from)
{
    static const std::string kQueryEnd = "COND?\"";
    for (std::size_t i = from; i < transcript.size(); ++i) {
        const std::string& line = transcript[i];
        if (IsSleep(line))
            continue;
        return line.rfind("ibwrt ", 0) == 0 && line.size() >= kQueryEnd.size() &&
               line.compare(line.size() - kQueryEnd.size(), kQueryEnd.size(), kQueryEnd) == 0;
    }
    return false;
}

// The check each wait falls in: the first of its step's checks that ended
// after the wait began, else "after" the step's last one.
std::vector<Wait> Waits(const PlanRun& run)
{
    std::map<std::string, std::vector<const talvane_cli::Result*>> checks;
    for (const talvane_cli::Result& result : run.results)
        checks[result.step].push_back(&result);
    std::vector<Wait> waits;
    std::string step;
    unsigned long long stepStart = 0;
    for (const PlanEvent& event : run.events) {
        if (event.what == PlanEvent::What::Step) {
            step = event.step;
            stepStart = event.start;
            continue;
        }
        if (event.what != PlanEvent::What::Sleep)
            continue;
        Wait wait;
        wait.event = &event;
        wait.step = step;
        unsigned long long end = stepStart;
        for (const talvane_cli::Result* result : checks[step]) {
            end += result->busMs;
            wait.during = (event.start < end ? "" : "after ") + result->key;
            if (event.start < end)
                break;
        }
        wait.owner = OwnerOf(wait.during, event.requested, event.alertable);
        wait.status = run.transcript.empty() ? wait.owner && wait.owner->status
                                             : BeforeStatusQuery(run.transcript, event.linesAtEnd);
        waits.push_back(std::move(wait));
    }
    // Runs of the same status wait of the same member in the same check are
    // the passes of one poll.
    for (std::size_t first = 0; first < waits.size();) {
        std::size_t last = first + 1;
        const auto same = [&](const Wait& a, const Wait& b) {
            return a.owner && a.owner == b.owner && a.status && b.status && a.during == b.during;
        };
        while (last < waits.size() && same(waits[first], waits[last]))
            ++last;
        for (std::size_t i = first; i < last; ++i) {
            waits[i].pass = static_cast<int>(i - first + 1);
            waits[i].passes = static_cast<int>(last - first);
        }
        first = last;
    }
    return waits;
}

std::string MemberOf(const Wait& wait) { return wait.owner ? wait.owner->member : "(not in the table)"; }

std::string WaitLabel(const Wait& wait)
{
    std::string label = MemberOf(wait) + ": " + (wait.owner ? wait.owner->wait : "a wait") + ", " +
                        std::to_string(wait.event->requested) + " ms";
    if (wait.status)
        label += ", pass " + std::to_string(wait.pass) + " of " + std::to_string(wait.passes);
    return label + " (" + wait.during + ")";
}

class LaneBuilder {
public:
    LaneBuilder(const PlanRun& run, Timeline& timeline) : m_run(run), m_timeline(timeline) {}

    void Open(const std::string& name, unsigned long long start, std::size_t lines)
    {
        Close(start);
        m_timeline.lanes.emplace_back(name, static_cast<long long>(start) * kMicrosPerMs);
        m_lines = lines;
    }

    void Add(const PlanEvent& event, Kind kind, const std::string& label)
    {
        Tester(event.start, event.linesAtStart);
        m_timeline.lanes.back().Add(kind, static_cast<long long>(event.end - event.start) * kMicrosPerMs, label);
        m_lines = event.linesAtEnd;
    }

    void Close(unsigned long long end)
    {
        if (!m_timeline.lanes.empty())
            Tester(end, m_run.transcript.size());
    }

private:
    void Tester(unsigned long long until, std::size_t lines)
    {
        std::string label = "the tester and the bus";
        if (!m_run.transcript.empty()) {
            const std::size_t to = std::min(lines, m_run.transcript.size());
            const auto transfers = std::count_if(m_run.transcript.begin() + static_cast<std::ptrdiff_t>(std::min(m_lines, to)),
                                                 m_run.transcript.begin() + static_cast<std::ptrdiff_t>(to), &IsTransfer);
            label += ": " + std::to_string(transfers) + " transfers";
        }
        m_timeline.lanes.back().FillTo(static_cast<long long>(until) * kMicrosPerMs, Kind::Tester, label);
        m_lines = lines;
    }

    const PlanRun& m_run;
    Timeline& m_timeline;
    std::size_t m_lines = 0;
};

Table WaitsTable(const std::vector<Wait>& waits)
{
    Table table;
    table.id = "waits";
    table.caption = "Every wait of the library, in order";
    table.headers = {"#", "step", "check", "member", "wait", "kind", "asked ms", "took s", "pass"};
    int number = 0;
    for (const Wait& wait : waits) {
        const bool status = wait.status;
        table.rows.push_back({std::to_string(++number), wait.step, wait.during, MemberOf(wait),
                              wait.owner ? wait.owner->wait : "", status ? "status wait" : "settle",
                              std::to_string(wait.event->requested) + (wait.event->alertable ? " alertable" : ""),
                              Seconds(static_cast<long long>(wait.event->end - wait.event->start) * kMicrosPerMs),
                              status ? std::to_string(wait.pass) + " of " + std::to_string(wait.passes) : ""});
    }
    return table;
}

// The waits summed by member and wait, the longest sum first.
Table MembersTable(const std::vector<Wait>& waits)
{
    struct Sum {
        std::string member, wait, kind;
        int count = 0;
        long long micros = 0;
    };
    std::vector<Sum> sums;
    for (const Wait& wait : waits) {
        const std::string member = MemberOf(wait);
        const std::string what = (wait.owner ? std::string(wait.owner->wait) + ", " : std::string()) +
                                 std::to_string(wait.event->requested) + " ms";
        auto found = std::find_if(sums.begin(), sums.end(),
                                  [&](const Sum& sum) { return sum.member == member && sum.wait == what; });
        if (found == sums.end()) {
            sums.push_back(Sum{member, what, wait.status ? "status wait" : "settle", 0, 0});
            found = sums.end() - 1;
        }
        ++found->count;
        found->micros += static_cast<long long>(wait.event->end - wait.event->start) * kMicrosPerMs;
    }
    std::stable_sort(sums.begin(), sums.end(), [](const Sum& a, const Sum& b) { return a.micros > b.micros; });
    Table table;
    table.id = "members";
    table.caption = "The library's waits by member, the longest first";
    table.headers = {"member", "wait", "kind", "times", "seconds"};
    for (const Sum& sum : sums)
        table.rows.push_back({sum.member, sum.wait, sum.kind, std::to_string(sum.count), Seconds(sum.micros)});
    return table;
}

}  // namespace

Timeline PlanTimeline(const PlanRun& run)
{
    Timeline timeline;
    timeline.title = "Where the station's test time goes";
    timeline.subtitle = run.what;
    timeline.laneHeading = "step";
    timeline.whole = "The plan's time";
    timeline.kinds = {Kind::Settle, Kind::StatusWait, Kind::Hold, Kind::Tester};
    timeline.measured = static_cast<long long>(run.end) * kMicrosPerMs;
    timeline.measuredBy = "the plan's time on " + run.clock;

    const std::vector<Wait> waits = Waits(run);
    LaneBuilder lanes(run, timeline);
    std::size_t next = 0;
    for (const PlanEvent& event : run.events) {
        switch (event.what) {
        case PlanEvent::What::Step:
            // The first step starts the plan's clock.
            lanes.Open(event.step, timeline.lanes.empty() ? 0 : event.start, timeline.lanes.empty() ? 0 : event.linesAtStart);
            break;
        case PlanEvent::What::Hold:
            if (!timeline.lanes.empty())
                lanes.Add(event, Kind::Hold, "the plan holds the call, " + std::to_string(event.requested) + " ms");
            break;
        case PlanEvent::What::Sleep: {
            const Wait& wait = waits[next++];
            if (!timeline.lanes.empty())
                lanes.Add(event, wait.status ? Kind::StatusWait : Kind::Settle, WaitLabel(wait));
            break;
        }
        }
    }
    lanes.Close(run.end);
    timeline.tables.push_back(MembersTable(waits));
    timeline.tables.push_back(WaitsTable(waits));
    return timeline;
}

}  // namespace talvane_profile
