// The line's figures: running sums over the rows of a scan, and the figures
// computed from them once the scan is over.

#include "Figures.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace talvane_results {
namespace {

// Texts met in a scan, each kept once and known by its number, so that a
// million entries cost a look-up each and no copy.
class Names {
public:
    // Numbers run from 0 in the order the texts are first met, without gaps. Callers use them as
    // vector indexes, and know a text is new when its number equals the size of the vector kept
    // beside it.
    int Intern(std::string_view text)
    {
        const auto found = ids_.find(text);
        if (found != ids_.end())
            return found->second;
        texts_.emplace_back(text);
        const int id = static_cast<int>(texts_.size()) - 1;
        // The key must view the copy held in texts_, not the caller's text, which need not outlive
        // the call.
        ids_.emplace(texts_.back(), id);
        return id;
    }
    const std::string& Text(int id) const { return texts_[static_cast<std::size_t>(id)]; }
    int Size() const { return static_cast<int>(texts_.size()); }

private:
    std::deque<std::string> texts_;  // a deque never moves what it holds
    std::unordered_map<std::string_view, int> ids_;
};

// What is kept of each run after its row is gone. serial, station and limitSet are numbers from
// the Names tables in State, so they mean nothing outside the State that gave them.
struct RunInfo {
    std::int64_t key = 0;
    std::int64_t timeUs = 0;
    int serial = -1;        // -1: none
    int station = 0;
    int limitSet = -1;      // -1: limits not from a file
    bool inWindow = false;
    bool counted = false;   // done, not stopped, with a serial
    bool stoppedOrNotDone = false;
    bool passed = false;    // as stored
    // Both entry flags are set by Entry only when there are limits to rejudge by; in a plain scan
    // they stay false.
    bool entryFailedStored = false;
    bool entryFailedNew = false;
};

// One measurement under one limit set and one pair of limits. The same measurement recorded with
// other limits gets a group of its own, since a capability holds against a single pair.
struct CpkGroup {
    int limitSet = -1;
    int name = 0;
    std::optional<double> low;
    std::optional<double> high;
    Moments moments;
    // Filled only when histograms are wanted; the moments are enough for everything else.
    std::vector<double> values;
};

// A cell of the running sums: a measurement, a station (kLine: every
// station) and an hour (0 for all hours).
struct Cell {
    int name;
    int station;
    std::int64_t hour;
    bool operator==(const Cell& other) const
    {
        return name == other.name && station == other.station && hour == other.hour;
    }
};
// Station numbers start at 0, so -1 cannot meet a real one.
constexpr int kLine = -1;
struct CellHash {
    std::size_t operator()(const Cell& cell) const
    {
        std::uint64_t h = static_cast<std::uint64_t>(cell.hour) * 0x9e3779b97f4a7c15ULL;
        // The name fills the upper 32 bits and the station the lower. The station goes through
        // uint32 first, or kLine's -1 would spread its sign bits over the name.
        h ^= (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cell.name)) << 32 |
              static_cast<std::uint32_t>(cell.station)) + 0x7f4a7c159e3779b9ULL + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};
using Sums = std::unordered_map<Cell, Moments, CellHash>;

// Rounds down on both sides of 1970, where plain division would round towards zero: timeUs -1
// gives -(kHourUs / kHourUs) = -1, not 0, so the hours before and after 1970 stay apart.
std::int64_t HourIndex(std::int64_t timeUs)
{
    return timeUs >= 0 ? timeUs / kHourUs : -((-timeUs + kHourUs - 1) / kHourUs);
}

// No ratio over nothing: an empty whole gives null, which a reader can tell from a true 0.
std::optional<double> Ratio(std::int64_t part, std::int64_t whole)
{
    if (whole == 0)
        return std::nullopt;
    return static_cast<double>(part) / static_cast<double>(whole);
}

std::vector<ParetoRow> Pareto(const Names& names, const std::vector<std::int64_t>& counts)
{
    std::vector<ParetoRow> rows;
    std::int64_t total = 0;
    for (std::size_t id = 0; id < counts.size(); ++id) {
        if (counts[id] == 0)
            continue;
        rows.push_back({names.Text(static_cast<int>(id)), counts[id], 0.0, 0.0});
        total += counts[id];
    }
    std::sort(rows.begin(), rows.end(), [](const ParetoRow& a, const ParetoRow& b) {
        // Equal counts go by text, so the order does not depend on which was met first in the
        // scan.
        return a.count != b.count ? a.count > b.count : a.what < b.what;
    });
    std::int64_t sum = 0;
    for (ParetoRow& row : rows) {
        // Summed as whole numbers rather than by adding shares, so rounding does not pile up and
        // the last row comes to exactly 1.
        sum += row.count;
        row.share = static_cast<double>(row.count) / static_cast<double>(total);
        row.cumulative = static_cast<double>(sum) / static_cast<double>(total);
    }
    return rows;
}

// The z of a station's values against a pool of other stations' values;
// null where either side has under 2 values or neither has any spread.
std::optional<double> DriftZ(const Moments& station, const Moments& pool)
{
    const std::optional<double> ss = station.StdDev(), so = pool.StdDev();
    if (!ss || !so)
        return std::nullopt;
    // The standard error of the difference of two means, each side with its own variance. A
    // station with s 6, n 4 and a pool with s 40, n 100 give sqrt(9 + 16) = 5, so means of 110 and
    // 100 make z = 2.
    const double spread =
        std::sqrt(*ss * *ss / static_cast<double>(station.n) + *so * *so / static_cast<double>(pool.n));
    // Written as a negation so that a NaN spread is turned away along with zero.
    if (!(spread > 0.0))
        return std::nullopt;
    return (station.mean - pool.mean) / spread;
}

// The verdict on one station, at the same index as its moments in the vector given to
// NameDrifting.
struct StationDrift {
    Moments pool;             // the stations it was last compared with
    std::optional<double> z;  // against that pool
    bool named = false;
};

// One measurement's stations, named one at a time: each station not yet
// named against the pool of the stations neither itself nor named; the one
// of the largest |z| is named where that is above the bound (and has at least
// kDriftLeastValues values), and the rest are judged again without it. A
// station far off would otherwise shift the pool of every healthy station,
// and widen it, enough to name them beside it. A named station keeps the z it
// was named with; the others keep the z of the last round. The pools are
// merged from each station's moments, never from the values again.
std::vector<StationDrift> NameDrifting(const std::vector<Moments>& stations)
{
    std::vector<StationDrift> judged(stations.size());
    std::size_t unnamed = stations.size();
    // A single station left has no pool to stand against, so it can never be named. Each further
    // round names one station, which bounds the loop.
    while (unnamed >= 2) {
        std::optional<std::size_t> largest;
        for (std::size_t i = 0; i < stations.size(); ++i) {
            StationDrift& station = judged[i];
            if (station.named)
                continue;
            // Built afresh each round, because the pool of the round before may hold the station
            // that has just been named.
            station.pool = Moments{};
            for (std::size_t other = 0; other < stations.size(); ++other)
                if (other != i && !judged[other].named)
                    station.pool.Merge(stations[other]);
            station.z = DriftZ(stations[i], station.pool);
            // The strict comparison keeps the earlier station on a tie. With only two stations the
            // two |z| are equal, so the caller's order decides which one is named. A station with
            // too few values still gets a z and still counts in the pools of others.
            if (stations[i].n >= kDriftLeastValues && station.z &&
                (!largest || std::fabs(*station.z) > std::fabs(*judged[*largest].z)))
                largest = i;
        }
        // Nobody is far enough off: the z values just computed stand as the final ones for the
        // unnamed stations.
        if (!largest || !(std::fabs(*judged[*largest].z) > kDriftBound))
            break;
        judged[*largest].named = true;
        --unnamed;
    }
    return judged;
}

// A run's verdict under the new limits: it fails where one of its entries
// fails; a run that failed for no failing entry keeps its verdict.
bool PassesRejudged(const RunInfo& run)
{
    // New limits can only overturn what an entry decided. A stored failure with all its entries
    // passing had another cause, which limits say nothing about.
    if (!run.passed && !run.entryFailedStored)
        return false;
    return !run.entryFailedNew;
}

}  // namespace

// An unset field of the filter takes every run, so Filter{} takes all.
bool Takes(const Filter& filter, const RunRow& run)
{
    if (filter.stationName && run.stationName != *filter.stationName)
        return false;
    // A run without a product does not match a filter that names one; the limit set below follows
    // the same rule.
    if (filter.product && (!run.hasProduct || run.product != *filter.product))
        return false;
    if (filter.limitSetName && (!run.hasLimitSet || run.limitSetName != *filter.limitSetName))
        return false;
    if (filter.sinceUs && run.timeUs < *filter.sinceUs)
        return false;
    // The start is included and the end is not, so two windows that meet at one time never both
    // take the same run.
    if (filter.untilUs && run.timeUs >= *filter.untilUs)
        return false;
    return true;
}

std::int64_t HourOf(std::int64_t timeUs) { return HourIndex(timeUs) * kHourUs; }

// Welford's running mean and sum of squared deviations, without keeping the values. For 2, 4, 9
// the mean goes 2, 3, 5 and m2 goes 0, 2, 26.
void Moments::Add(double value)
{
    ++n;
    const double delta = value - mean;
    mean += delta / static_cast<double>(n);
    // One factor uses the mean before this value and the other the mean after it; moving this line
    // above the update of mean would give a wrong m2.
    m2 += delta * (value - mean);
}

// Gives what adding the other side's values one by one would, up to rounding. {2, 4} has mean 3
// and m2 2; merging {9} has delta 6, so the mean is 3 + 6 * 1 / 3 = 5 and m2 is 2 + 36 * 2 * 1 / 3
// = 26.
void Moments::Merge(const Moments& other)
{
    if (other.n == 0)
        return;
    if (n == 0) {
        *this = other;
        return;
    }
    const double total = static_cast<double>(n + other.n);
    const double delta = other.mean - mean;
    mean += delta * static_cast<double>(other.n) / total;
    m2 += other.m2 + delta * delta * static_cast<double>(n) * static_cast<double>(other.n) / total;
    // Last, because the lines above weigh with the count from before the merge.
    n += other.n;
}

std::optional<double> Moments::StdDev() const
{
    if (n < 2)
        return std::nullopt;
    // The sample deviation, divided by n - 1: m2 26 over 3 values gives sqrt(13), about 3.61. The
    // clamp keeps a negative m2 from turning into NaN.
    return std::sqrt(std::max(0.0, m2) / static_cast<double>(n - 1));
}

// Limits 0 and 12 with mean 7 and s 1 give cp = 12 / 6 = 2 and cpk = min(5 / 3, 7 / 3) = 1.67. A
// mean outside the limits gives a negative cpk.
Capability CapabilityOf(std::int64_t n, double mean, std::optional<double> s, std::optional<double> low,
                        std::optional<double> high)
{
    Capability capability;
    // Without spread or without limits there is nothing to divide by or to measure against, so the
    // result is returned as it was constructed.
    if (n < 2 || !s || *s == 0.0 || (!low && !high))
        return capability;
    if (low && high)
        capability.cp = (*high - *low) / (6.0 * *s);
    std::optional<double> cpk;
    if (high)
        cpk = (*high - mean) / (3.0 * *s);
    // With a single limit cpk is the distance to that one alone, and cp is not set.
    if (low) {
        const double lower = (mean - *low) / (3.0 * *s);
        cpk = cpk ? std::min(*cpk, lower) : lower;
    }
    capability.cpk = cpk;
    return capability;
}

const char* CpkMark(std::optional<double> cpk)
{
    // No cpk gives the same empty mark as a capable one; a caller that must tell them apart has to
    // look at the value itself.
    if (!cpk)
        return "";
    // The lower bound is tested first, or an incapable measurement would get the milder mark.
    if (*cpk < kCpkIncapable)
        return "<1.00";
    if (*cpk < kCpkCapable)
        return "<1.33";
    return "";
}

// Everything the scan gathers. Run and Entry fill it, and the figure methods only read it. Vectors
// described as by measurement or by error are indexed by the numbers of names and errors, and must
// grow together with them.
struct LineFigures::State {
    Filter window;
    Wanted wanted;
    const LimitSet* rejudge = nullptr;
    bool entriesPhase = false;  // the runs are known: a second scan's runs are skipped

    // Each table numbers its texts on its own, so a number from one must not be looked up in
    // another.
    Names serials, stations, names, errors, limitSets;
    std::vector<std::pair<std::string, std::string>> limitSetTexts;  // name, version by id
    std::vector<RunInfo> runs;
    // Whether runs is in the order of its keys; Run clears it when a key arrives out of order, and
    // Find restores it.
    bool sorted = true;
    // Where Find last found a run, from which the next search starts.
    std::size_t last = 0;

    std::vector<std::string> unitOf;  // by measurement id, the first unit met
    std::unordered_map<std::uint64_t, std::vector<int>> groupsOf;  // (set, name) -> Cpk groups
    std::vector<CpkGroup> groups;
    std::int64_t entries = 0;
    std::vector<std::int64_t> failingByName, failingByError;
    Sums byStation, byStationHour, byLineHour;
    std::int64_t judged = 0, kept = 0, passToFail = 0, failToPass = 0;

    // Null for a key no Run call brought. The pointer goes into runs, so it holds only until
    // another run is added or the vector is sorted.
    RunInfo* Find(std::int64_t key)
    {
        if (!sorted) {
            std::sort(runs.begin(), runs.end(), [](const RunInfo& a, const RunInfo& b) { return a.key < b.key; });
            sorted = true;
            // The old position belongs to the order before the sort.
            last = 0;
        }
        // Entries that come grouped by run, with runs in key order, are answered by this test and
        // the next; the binary search serves the jumps.
        if (last < runs.size() && runs[last].key == key)
            return &runs[last];
        if (last + 1 < runs.size() && runs[last + 1].key == key)
            return &runs[++last];
        const auto found = std::lower_bound(runs.begin(), runs.end(), key,
                                            [](const RunInfo& run, std::int64_t k) { return run.key < k; });
        if (found == runs.end() || found->key != key)
            return nullptr;
        last = static_cast<std::size_t>(found - runs.begin());
        return &*found;
    }

    Yield YieldOf(bool rejudged) const;
};

LineFigures::LineFigures(Filter window, Wanted wanted, const LimitSet* rejudge) : state_(std::make_unique<State>())
{
    state_->window = std::move(window);
    state_->wanted = wanted;
    // Kept as a pointer, not copied: the limit set must outlive every scan made with this object.
    state_->rejudge = rejudge;
}

// Defined here, where State is a complete type, as the unique_ptr needs it to delete one.
LineFigures::~LineFigures() = default;

void LineFigures::Run(const RunRow& row)
{
    State& s = *state_;
    if (s.entriesPhase)
        return;
    RunInfo run;
    run.key = row.key;
    run.timeUs = row.timeUs;
    run.serial = row.hasSerial ? s.serials.Intern(row.handsetSerial) : -1;
    run.station = s.stations.Intern(row.stationName);
    if (row.hasLimitSet) {
        std::string text(row.limitSetName);
        // The zero keeps name and version apart, so "A" with "1B" and "A1" with "B" do not become
        // one set.
        text += '\0';
        text += row.limitSetVersion;
        run.limitSet = s.limitSets.Intern(text);
        // The number equals the size only for a set met for the first time, which keeps
        // limitSetTexts in step with limitSets.
        if (run.limitSet == static_cast<int>(s.limitSetTexts.size()))
            s.limitSetTexts.emplace_back(std::string(row.limitSetName), std::string(row.limitSetVersion));
    }
    // Stored with the run, since a scan may also bring runs from outside the window, for the sake
    // of each serial's first run.
    run.inWindow = Takes(s.window, row);
    run.stoppedOrNotDone = !row.done || row.result == "stopped";
    // Only these runs enter the yield; the others in the window are tallied by their reason in
    // YieldOf.
    run.counted = !run.stoppedOrNotDone && run.serial >= 0;
    run.passed = row.result == "pass";
    // Only noted here. Sorting waits for the first Find, so that a scan out of order is not sorted
    // again at each run.
    if (!s.runs.empty() && s.runs.back().key > run.key)
        s.sorted = false;
    s.runs.push_back(run);
}

// The entry's run must have come through Run before it; an entry of an unknown run is dropped.
void LineFigures::Entry(const EntryRow& entry)
{
    State& s = *state_;
    RunInfo* run = s.Find(entry.runKey);
    if (run == nullptr)
        return;
    const bool passed = entry.result == "pass";
    if (s.rejudge != nullptr) {
        // Every run's entries, for a serial's first run may lie outside the window.
        bool passesNew = passed;
        if (entry.hasValue) {
            const Limit* limit = s.rejudge->Find(entry.name);
            // A limit in another unit than the stored value (the demo's
            // frequency error is limited in ppm of its carrier and recorded
            // in Hz) cannot judge it: the entry keeps its result.
            if (limit != nullptr && limit->unit != entry.unit)
                limit = nullptr;
            if (limit != nullptr) {
                passesNew = Passes(*limit, entry.value);
                // The tallies cover the window alone, while the run's flags below are set for
                // every run, since YieldOf also asks for the verdict on first runs.
                if (run->inWindow) {
                    ++s.judged;
                    s.passToFail += passed && !passesNew;
                    s.failToPass += !passed && passesNew;
                }
            } else if (run->inWindow) {
                // Entries with a value that no limit could judge. An entry without a value counts
                // neither here nor as judged.
                ++s.kept;
            }
        }
        // One failing entry is enough, and a later passing one does not clear it.
        run->entryFailedStored = run->entryFailedStored || !passed;
        run->entryFailedNew = run->entryFailedNew || !passesNew;
    }
    if (!run->inWindow)
        return;
    ++s.entries;
    const Wanted& wanted = s.wanted;
    if (!wanted.cpk && !wanted.drift && !wanted.failures)
        return;
    const int name = s.names.Intern(entry.name);
    // A new measurement: unitOf and failingByName each grow by one, so both can be indexed by name
    // from here on.
    if (name == static_cast<int>(s.unitOf.size())) {
        s.unitOf.emplace_back(entry.unit);
        s.failingByName.push_back(0);
    }
    if (wanted.failures && !passed) {
        // Each failure is counted once: under its error when there is an error and no value,
        // otherwise under its measurement.
        if (!entry.hasValue && entry.hasError) {
            const int error = s.errors.Intern(entry.error);
            if (error == static_cast<int>(s.failingByError.size()))
                s.failingByError.push_back(0);
            ++s.failingByError[static_cast<std::size_t>(error)];
        } else {
            ++s.failingByName[static_cast<std::size_t>(name)];
        }
    }
    if (!entry.hasValue)
        return;
    if (wanted.cpk) {
        const std::optional<double> low = entry.hasLow ? std::optional<double>(entry.low) : std::nullopt;
        const std::optional<double> high = entry.hasHigh ? std::optional<double>(entry.high) : std::nullopt;
        // The set goes in the upper half and the name in the lower. Runs without a limit set have
        // -1, which becomes 0xffffffff through uint32 and so stays clear of the name's bits.
        std::vector<int>& candidates =
            s.groupsOf[(static_cast<std::uint64_t>(static_cast<std::uint32_t>(run->limitSet)) << 32) |
                       static_cast<std::uint32_t>(name)];
        CpkGroup* group = nullptr;
        for (int index : candidates) {
            CpkGroup& candidate = s.groups[static_cast<std::size_t>(index)];
            // Two absent limits compare equal, so entries without limits share a group.
            if (candidate.low == low && candidate.high == high)
                group = &candidate;
        }
        if (group == nullptr) {
            // The index is taken before the group is added, so it is the new group's own. Indexes
            // are kept rather than pointers because groups may move its contents as it grows.
            candidates.push_back(static_cast<int>(s.groups.size()));
            s.groups.push_back({run->limitSet, name, low, high, {}, {}});
            group = &s.groups.back();
        }
        group->moments.Add(entry.value);
        if (wanted.histograms)
            group->values.push_back(entry.value);
    }
    if (wanted.drift) {
        const std::int64_t hour = HourIndex(run->timeUs);
        // The 0 here stands for all hours. It cannot mix with the hour numbered 0, as the hourly
        // sums are in maps of their own.
        s.byStation[{name, run->station, 0}].Add(entry.value);
        s.byStationHour[{name, run->station, hour}].Add(entry.value);
        s.byLineHour[{name, kLine, hour}].Add(entry.value);
    }
}

// One pass over the runs finds each handset's first run and its last in the window, and a pass
// over the handsets counts them. A handset that fails at 9 and passes at 10, both in the window,
// gives 2 runs, 1 retest, a first pass yield of 0 and a final yield of 1.
Yield LineFigures::State::YieldOf(bool rejudged) const
{
    struct Handset {
        const RunInfo* first = nullptr;       // first counted run ever
        const RunInfo* lastInWindow = nullptr;
    };
    // Runs of the same time go by key, so first and last do not depend on the order of the scan.
    auto before = [](const RunInfo* a, const RunInfo* b) {
        return std::tie(a->timeUs, a->key) < std::tie(b->timeUs, b->key);
    };
    auto passedOf = [rejudged](const RunInfo& run) { return rejudged ? PassesRejudged(run) : run.passed; };
    Yield yield;
    std::vector<Handset> handsets(static_cast<std::size_t>(serials.Size()));
    std::map<std::int64_t, HourYield> hours;
    for (const RunInfo& run : runs) {
        if (!run.counted) {
            if (run.inWindow)
                ++(run.stoppedOrNotDone ? yield.notDone : yield.withoutSerial);
            continue;
        }
        Handset& handset = handsets[static_cast<std::size_t>(run.serial)];
        // Before the window test on purpose: a handset first run earlier must not have a retest in
        // the window taken for its first run.
        if (handset.first == nullptr || before(&run, handset.first))
            handset.first = &run;
        if (!run.inWindow)
            continue;
        ++yield.runs;
        if (handset.lastInWindow == nullptr || before(handset.lastInWindow, &run))
            handset.lastInWindow = &run;
        HourYield& hour = hours[HourOf(run.timeUs)];
        ++hour.runs;
        hour.passed += passedOf(run);
    }
    for (const Handset& handset : handsets) {
        if (handset.lastInWindow == nullptr)
            continue;
        ++yield.handsets;
        yield.finalPassed += passedOf(*handset.lastInWindow);
        // A handset whose first run lies before the window counts in the final yield but not in
        // the first pass yield.
        if (handset.first->inWindow) {
            ++yield.firstPassHandsets;
            const bool passed = passedOf(*handset.first);
            yield.firstPassPassed += passed;
            // The first run was itself counted in the loop above, so its hour already exists and
            // no empty hour is made here.
            HourYield& hour = hours[HourOf(handset.first->timeUs)];
            ++hour.firstRuns;
            hour.firstPassed += passed;
        }
    }
    yield.retests = yield.runs - yield.handsets;
    yield.firstPassYield = Ratio(yield.firstPassPassed, yield.firstPassHandsets);
    yield.finalYield = Ratio(yield.finalPassed, yield.handsets);
    // The map is ordered by time, so byHour comes out ascending; hours without counted runs are
    // absent rather than zero.
    for (auto& [hourUs, hour] : hours) {
        hour.hourUs = hourUs;
        yield.byHour.push_back(hour);
    }
    return yield;
}

Yield LineFigures::YieldFigure() const { return state_->YieldOf(false); }

std::vector<CpkRow> LineFigures::Cpk() const
{
    const State& s = *state_;
    std::vector<CpkRow> rows;
    for (const CpkGroup& group : s.groups) {
        CpkRow row;
        // Groups without a limit set leave both texts as the row has them.
        if (group.limitSet >= 0)
            std::tie(row.limitSet, row.limitSetVersion) = s.limitSetTexts[static_cast<std::size_t>(group.limitSet)];
        row.measurement = s.names.Text(group.name);
        row.unit = s.unitOf[static_cast<std::size_t>(group.name)];
        row.low = group.low;
        row.high = group.high;
        row.n = group.moments.n;
        row.mean = group.moments.mean;
        row.stdDev = group.moments.StdDev();
        row.capability = CapabilityOf(row.n, row.mean, row.stdDev, row.low, row.high);
        row.values = group.values;
        rows.push_back(std::move(row));
    }
    // The groups stand in the order of the scan; sorting makes the rows independent of it. An
    // absent limit sorts before any number.
    std::sort(rows.begin(), rows.end(), [](const CpkRow& a, const CpkRow& b) {
        return std::tie(a.limitSet, a.limitSetVersion, a.measurement, a.low, a.high) <
               std::tie(b.limitSet, b.limitSetVersion, b.measurement, b.low, b.high);
    });
    return rows;
}

Failures LineFigures::FailuresFigure() const
{
    const State& s = *state_;
    Failures failures;
    // All entries in the window, passing ones too, whether or not failures were wanted.
    failures.entries = s.entries;
    failures.measurements = Pareto(s.names, s.failingByName);
    failures.errors = Pareto(s.errors, s.failingByError);
    return failures;
}

Drift LineFigures::DriftFigure() const
{
    const State& s = *state_;
    Drift drift;
    for (int name = 0; name < s.names.Size(); ++name) {
        // The measurement's stations in the order of their names, so that a
        // tie of |z| names the same station whatever order the scan met them in.
        std::vector<int> order;
        // Parallel to order: stations[i] holds the moments of the station numbered order[i], and
        // judged follows the same index.
        std::vector<Moments> stations;
        for (int station = 0; station < s.stations.Size(); ++station)
            if (s.byStation.count({name, station, 0}) != 0)
                order.push_back(station);
        std::sort(order.begin(), order.end(),
                  [&s](int a, int b) { return s.stations.Text(a) < s.stations.Text(b); });
        for (int station : order)
            stations.push_back(s.byStation.at({name, station, 0}));
        const std::vector<StationDrift> judged = NameDrifting(stations);
        for (std::size_t i = 0; i < stations.size(); ++i) {
            // Only the row is left out; the station's values have already counted in the pools of
            // the others.
            if (stations[i].n < kDriftLeastValues)
                continue;
            DriftRow row;
            row.measurement = s.names.Text(name);
            row.unit = s.unitOf[static_cast<std::size_t>(name)];
            row.station = s.stations.Text(order[i]);
            row.atStation = stations[i];
            row.others = judged[i].pool;
            row.z = judged[i].z;
            row.drifting = judged[i].named;
            drift.rows.push_back(std::move(row));
        }
    }
    // The hours, each station's and the line's, in one pass over the sums.
    std::map<std::pair<std::string, std::string>, DriftRow*> rowOf;
    // These pointers into drift.rows hold only while no row is added or moved, which is why the
    // rows are sorted at the very end.
    for (DriftRow& row : drift.rows)
        rowOf[{row.measurement, row.station}] = &row;
    for (const auto& [cell, moments] : s.byStationHour) {
        const auto found = rowOf.find({s.names.Text(cell.name), s.stations.Text(cell.station)});
        // Stations too short for a row have hours but nowhere to put them; their values still
        // count in the line's hours below.
        if (found != rowOf.end())
            found->second->byHour.push_back({cell.hour * kHourUs, moments.n, moments.mean});
    }
    for (const auto& [cell, moments] : s.byLineHour)
        drift.lineByHour[s.names.Text(cell.name)].push_back({cell.hour * kHourUs, moments.n, moments.mean});
    // The sums come out of unordered maps, so each list of hours has to be put in order of time.
    auto byTime = [](const HourMean& a, const HourMean& b) { return a.hourUs < b.hourUs; };
    for (DriftRow& row : drift.rows)
        std::sort(row.byHour.begin(), row.byHour.end(), byTime);
    for (auto& [name, hours] : drift.lineByHour)
        std::sort(hours.begin(), hours.end(), byTime);
    std::sort(drift.rows.begin(), drift.rows.end(), [](const DriftRow& a, const DriftRow& b) {
        return std::tie(a.measurement, a.station) < std::tie(b.measurement, b.station);
    });
    return drift;
}

Rejudged LineFigures::RejudgeFigure() const
{
    const State& s = *state_;
    Rejudged rejudged;
    rejudged.judged = s.judged;
    rejudged.kept = s.kept;
    rejudged.passToFail = s.passToFail;
    rejudged.failToPass = s.failToPass;
    // Both yields come from the same runs, so they differ only by the verdicts.
    rejudged.stored = s.YieldOf(false);
    rejudged.rejudged = s.YieldOf(true);
    for (const RunInfo& run : s.runs) {
        if (!run.counted || !run.inWindow)
            continue;
        // Counts a change in either direction, so gains and losses do not cancel out.
        rejudged.runsChanged += PassesRejudged(run) != run.passed;
    }
    return rejudged;
}

// Chooses the scans by what is wanted. In each path a run has to be known before its entries can
// count.
void LineFigures::ScanFrom(Store& store)
{
    State& s = *state_;
    const bool everyRun = s.wanted.yield || s.rejudge != nullptr;
    const bool entries = s.wanted.cpk || s.wanted.failures || s.wanted.drift;
    // The new verdict on a first run outside the window needs that run's entries, so everything is
    // read in one scan without a filter.
    if (s.rejudge != nullptr) {
        store.Scan(Filter{}, *this);
        return;
    }
    // With no yield wanted, runs outside the window have no use, and one filtered scan is enough.
    if (!everyRun) {
        store.Scan(s.window, *this);
        return;
    }
    // Every run, without their entries.
    Filter everyRunOnly;
    everyRunOnly.runsOnly = true;
    store.Scan(everyRunOnly, *this);
    if (entries) {
        // Set between the two scans: the second brings the window's runs again, and without this
        // Run would add each of them twice.
        s.entriesPhase = true;
        store.Scan(s.window, *this);
    }
}

}  // namespace talvane_results
