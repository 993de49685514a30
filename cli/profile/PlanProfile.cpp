// Laying the demo plan's events out as a profile.

#include "PlanProfile.h"

#include <common/CallLine.h>

#include <algorithm>
#include <map>
#include <utility>

namespace talvane_profile {
namespace {

// Turns the events of a watched plan into a Timeline of lanes, bars and two tables. PlanTimeline
// first has Waits pair each sleep with its check, its owner and its pass in a poll, then walks the
// events again and hands them to LaneBuilder. Both walks keep the events' order, so the n-th sleep
// event belongs to the n-th Wait. The waits point into the PlanRun, which has to outlive them.
// Events count milliseconds and the timeline microseconds, so each time is multiplied by this
// constant on its way over: 250 ms becomes 250000.
constexpr long long kMicrosPerMs = 1000;

// The library's wait names start with their kind.
constexpr char kStatusMark[] = "status: ";
constexpr char kSettleMark[] = "settle: ";

// A library sleep, the wait it is of and its place in a poll.
struct Wait {
    const PlanEvent* event = nullptr;
    std::string step;
    std::string during;
    bool status = false;  // a status wait, else a settle
    std::string what;     // the wait's name without its kind
    int pass = 0;    // a status wait's pass in its run of waits, from 1
    int passes = 0;  // and the number of them
};

bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// The kind and what the wait is for, from the name the library gave it.
void Name(Wait& wait)
{
    const std::string& name = wait.event->named.wait;
    wait.status = StartsWith(name, kStatusMark);
    if (wait.status)
        wait.what = name.substr(sizeof kStatusMark - 1);
    else if (StartsWith(name, kSettleMark))
        wait.what = name.substr(sizeof kSettleMark - 1);
    else
        wait.what = name;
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
        Name(wait);
        waits.push_back(std::move(wait));
    }
    // Runs of the same status wait of the same member in the same check are
    // the passes of one poll (under pacing, with the slices of its waits);
    // the member's settles between its passes (the attach asked again) do
    // not end the run.
    std::vector<std::size_t> poll;  // the status waits of the run so far
    const auto close = [&] {
        for (std::size_t i = 0; i < poll.size(); ++i) {
            waits[poll[i]].pass = static_cast<int>(i + 1);
            waits[poll[i]].passes = static_cast<int>(poll.size());
        }
        poll.clear();
    };
    for (std::size_t i = 0; i < waits.size(); ++i) {
        const Wait& wait = waits[i];
        const Wait* last = poll.empty() ? nullptr : &waits[poll.back()];
        const bool sameCheck = last && last->during == wait.during && last->step == wait.step;
        if (!wait.status) {
            if (!sameCheck)
                close();
            continue;
        }
        if (!sameCheck || last->event->named.member != wait.event->named.member ||
            last->event->named.wait != wait.event->named.wait)
            close();
        poll.push_back(i);
    }
    close();
    return waits;
}

std::string MemberOf(const Wait& wait)
{
    return wait.event->named.member.empty() ? "(not named by the library)" : wait.event->named.member;
}

std::string KindOf(const Wait& wait) { return wait.status ? "status wait" : "settle"; }

// The sleep's length, and the whole wait's where the sleep is a slice of it.
std::string Lengths(const Wait& wait)
{
    std::string text = std::to_string(wait.event->requested) + " ms";
    if (wait.event->named.whole > wait.event->requested)
        text += " of " + std::to_string(wait.event->named.whole);
    return text;
}

std::string WaitLabel(const Wait& wait)
{
    std::string label = MemberOf(wait) + ": " + (wait.what.empty() ? "a wait" : wait.what) + ", " + Lengths(wait);
    if (wait.status)
        label += ", pass " + std::to_string(wait.pass) + " of " + std::to_string(wait.passes);
    return label + " (" + wait.during + ")";
}

// The bus transfers (writes and reads) among the transcript's lines, counted
// up to each line: transfers[i] is the number before line i.
std::vector<std::size_t> TransfersBefore(const std::vector<std::string>& transcript)
{
    std::vector<std::size_t> before(transcript.size() + 1, 0);
    talvane_common::CallLine call;
    for (std::size_t i = 0; i < transcript.size(); ++i) {
        const bool transfer =
            talvane_common::Parse(transcript[i], call) && (call.function == "ibwrt" || call.function == "ibrd");
        before[i + 1] = before[i] + (transfer ? 1 : 0);
    }
    return before;
}

class LaneBuilder {
public:
    LaneBuilder(const PlanRun& run, Timeline& timeline)
        : m_run(run), m_timeline(timeline), m_transfers(TransfersBefore(run.transcript))
    {
    }

    void Open(const std::string& name, unsigned long long start, unsigned long long lines)
    {
        Close(start);
        m_timeline.lanes.emplace_back(name, static_cast<long long>(start) * kMicrosPerMs);
        m_lines = lines;
    }

    void Add(const PlanEvent& event, Kind kind, const std::string& label)
    {
        // The lane is given a length but no start, so the time up to the event is filled before
        // its bar is added.
        Tester(event.start, event.linesAtStart);
        m_timeline.lanes.back().Add(kind, static_cast<long long>(event.end - event.start) * kMicrosPerMs, label);
        // Lines written during the event itself are left out of the next stretch's count.
        m_lines = event.linesAtEnd;
    }

    void Close(unsigned long long end)
    {
        if (!m_timeline.lanes.empty())
            Tester(end, m_run.transcriptLength);
    }

private:
    // The transfers before the transcript's line of that number since the
    // start; the lines the station no longer keeps hold none the profile sees.
    std::size_t TransfersBeforeLine(unsigned long long line) const
    {
        const unsigned long long kept = m_run.transcript.size();
        const unsigned long long dropped = m_run.transcriptLength > kept ? m_run.transcriptLength - kept : 0;
        const unsigned long long index = std::min(line > dropped ? line - dropped : 0, kept);
        return m_transfers[static_cast<std::size_t>(index)];
    }

    void Tester(unsigned long long until, unsigned long long lines)
    {
        std::string label = "the tester and the bus";
        if (!m_run.transcript.empty())
            label += ": " + std::to_string(TransfersBeforeLine(lines) - TransfersBeforeLine(m_lines)) + " transfers";
        m_timeline.lanes.back().FillTo(static_cast<long long>(until) * kMicrosPerMs, Kind::Tester, label);
        m_lines = lines;
    }

    const PlanRun& m_run;
    Timeline& m_timeline;
    std::vector<std::size_t> m_transfers;
    unsigned long long m_lines = 0;
};

Table WaitsTable(const std::vector<Wait>& waits)
{
    Table table;
    table.id = "waits";
    table.caption = "Every wait of the library, in order";
    table.headers = {"#", "step", "check", "member", "wait", "kind", "asked ms", "took s", "pass", "of the wait's ms"};
    int number = 0;
    for (const Wait& wait : waits) {
        table.rows.push_back({std::to_string(++number), wait.step, wait.during, MemberOf(wait), wait.what,
                              KindOf(wait),
                              std::to_string(wait.event->requested) + (wait.event->alertable ? " alertable" : ""),
                              Seconds(static_cast<long long>(wait.event->end - wait.event->start) * kMicrosPerMs),
                              wait.status ? std::to_string(wait.pass) + " of " + std::to_string(wait.passes) : "",
                              std::to_string(wait.event->named.whole)});
    }
    return table;
}

// The waits summed by member and wait, the longest sum first; a paced wait's
// slices under the wait they are of.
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
        const std::string what = (wait.what.empty() ? std::string() : wait.what + ", ") +
                                 std::to_string(wait.event->named.whole ? wait.event->named.whole
                                                                        : wait.event->requested) +
                                 " ms";
        const std::string kind = KindOf(wait);
        auto found = std::find_if(sums.begin(), sums.end(), [&](const Sum& sum) {
            return sum.member == member && sum.wait == what && sum.kind == kind;
        });
        if (found == sums.end()) {
            sums.push_back(Sum{member, what, kind, 0, 0});
            found = sums.end() - 1;
        }
        ++found->count;
        found->micros += static_cast<long long>(wait.event->end - wait.event->start) * kMicrosPerMs;
    }
    std::stable_sort(sums.begin(), sums.end(), [](const Sum& a, const Sum& b) { return a.micros > b.micros; });
    Table table;
    table.id = "members";
    table.caption = "The library's waits by member, the longest first";
    table.headers = {"member", "wait", "kind", "sleeps", "seconds"};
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
