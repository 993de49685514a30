#pragma once
// A test-time profile as a page draws it: the run's time from its start, one
// lane per step of a plan (or per device session of a bus trace), each lane
// covered end to end by bars of one kind each (a settle of the library, a
// status wait, the plan's own hold, the tester and the bus, a driver call, a
// gap between driver calls), with the sums of each lane by kind, and tables
// that name what the bars stand for. Times are in microseconds from the start.
// A profile holds memory flat in the length of the run: a lane keeps its sums
// of every bar but only its longest bars, and every text it quotes is cut
// short.

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace talvane_profile {

enum class Kind { Settle, StatusWait, Hold, Tester, Call, Gap };
constexpr std::size_t kKinds = 6;

struct KindInfo {
    const char* key;     // the page's name for it (class names, data attributes)
    const char* title;   // as the legend and the tables head it
    const char* colour;  // the bars' fill
};
const KindInfo& InfoOf(Kind kind);

// The bars a lane keeps, its longest: a lane of millions of driver calls holds
// and draws no more, while its sums count every bar.
constexpr std::size_t kMostBarsKept = 100;
// The longest text a profile quotes (a bar's label, a lane's name, a table's
// cell): a call with a megabyte of bytes is named by its first ones.
constexpr std::size_t kMostQuotedText = 200;

// The text cut to kMostQuotedText bytes ("..." the last three), never inside
// a UTF-8 character.
std::string Clipped(std::string text);

struct Bar {
    Kind kind = Kind::Tester;
    long long start = 0;   // microseconds from the run's start
    long long length = 0;
    std::string label;     // what it was, for the bar's tooltip
};

class Lane {
public:
    explicit Lane(std::string name, long long start) : m_name(Clipped(std::move(name))), m_start(start), m_end(start) {}

    // Adds a bar from the lane's end on, its label clipped; a bar of no
    // length adds nothing.
    void Add(Kind kind, long long length, std::string label);
    // The time up to the lane's end is of this kind (a bar when there is any).
    void FillTo(long long end, Kind kind, std::string label);

    const std::string& Name() const { return m_name; }
    long long Start() const { return m_start; }
    long long End() const { return m_end; }
    long long Sum(Kind kind) const { return m_sums[static_cast<std::size_t>(kind)]; }
    // The longest kMostBarsKept bars (the earlier of two of one length), in
    // the order of the lane.
    std::vector<Bar> Bars() const;
    // Every bar added, kept or not.
    std::size_t BarCount() const { return m_count; }

private:
    std::string m_name;
    long long m_start;
    long long m_end;
    std::array<long long, kKinds> m_sums{};
    std::size_t m_count = 0;
    std::vector<Bar> m_bars;  // in the lane's order, at most twice the bars kept
};

// A table under the timeline; every cell is text, which the page escapes.
struct Table {
    std::string id;       // the element's id, for a reader of the page
    std::string caption;
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;
};

struct Timeline {
    std::string title;
    std::string subtitle;       // what was run, where
    std::string laneHeading;    // "Step" or "Session"
    std::string whole;          // what the page's total is of: "The plan's time"
    std::vector<Kind> kinds;    // the kinds this profile uses, in the order shown
    std::vector<Lane> lanes;
    long long measured = 0;     // the run's own measure of its time, microseconds
    std::string measuredBy;     // which clock measured it
    std::vector<Table> tables;
    // Set when the run holds no times to draw (a trace recorded in virtual
    // time): what the page says in place of the shares, the timeline and the
    // sums, which would show 0.000 s everywhere.
    std::string noTimes;
};

// Seconds with three decimals, as the tables show times.
std::string Seconds(long long micros);

}  // namespace talvane_profile
