#pragma once
// The line's figures over the store's plain rows: yield (first-pass and
// final, retests), the Cpk of each measurement against its limits, the
// Pareto of failures, and the stations whose values drift from the rest of
// the line, each with its figures by hour. Pure computation: a LineFigures
// is fed by a scan (it is a RowSink) and keeps running sums, per measurement,
// station and hour, never the rows themselves (the values of a measurement
// only where a histogram of them is wanted). The rules:
//
// - yield: a run counts when it was done (`done`, and `result` not stopped)
//   and names a handset serial; the others are counted apart and left out of
//   both yields. First-pass yield is over the handsets whose first counted
//   run ever stored lies in the window, and counts those whose first run
//   passed; final yield counts the handsets whose last run in the window
//   passed. Retests are counted runs minus handsets.
// - Cpk: per limit set, measurement and limits, over every measured value,
//   retests included; Cp needs both limits, Cpk is one-sided with one, both
//   null where n < 2 or the deviation is 0.
// - failures: failing entries by name, and the error texts of entries that
//   did not measure, each in falling order of count.
// - drift: per measurement, stations with at least 10 values are named one at
//   a time: each station not yet named gets z of its mean against the pool of
//   the stations neither itself nor named, the largest |z| above 4 is named,
//   and the rest are judged again without it, until none is above 4 (or under
//   two stations are left unnamed). A named station keeps the z it was named
//   with; the others keep that of the last round.

#include "LimitSet.h"
#include "Rows.h"
#include "Store.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace talvane_results {

constexpr std::int64_t kHourUs = 3600LL * 1000 * 1000;
constexpr double kCpkCapable = 1.33;   // below it a measurement is marked
constexpr double kCpkIncapable = 1.00; // below it, marked again
constexpr int kDriftLeastValues = 10;
constexpr double kDriftBound = 4.0;

// Whether a filter takes a run (the store's own filtering, for a sink fed
// with more runs than its window).
bool Takes(const Filter& filter, const RunRow& run);

// The start of the hour a time lies in (UTC), in microseconds since 1970.
std::int64_t HourOf(std::int64_t timeUs);

// Count, mean and sum of squared deviations, added one value at a time
// (Welford) and merged (Chan), so that a million values keep their digits.
struct Moments {
    std::int64_t n = 0;
    double mean = 0.0;
    double m2 = 0.0;
    void Add(double value);
    void Merge(const Moments& other);
    // The sample standard deviation; null where n < 2.
    std::optional<double> StdDev() const;
};

struct Capability {
    std::optional<double> cp;
    std::optional<double> cpk;
};
// Cp = (high - low) / 6s with both limits; Cpk = min(high - mean, mean - low) / 3s
// over the sides that are set. Null where n < 2 or s is 0.
Capability CapabilityOf(std::int64_t n, double mean, std::optional<double> stdDev, std::optional<double> low,
                        std::optional<double> high);
// "" when capable, "<1.33" below 1.33, "<1.00" below 1.00; "" where Cpk is null.
const char* CpkMark(std::optional<double> cpk);

struct HourYield {
    std::int64_t hourUs = 0;
    std::int64_t runs = 0;         // counted runs that began in the hour
    std::int64_t passed = 0;
    std::int64_t firstRuns = 0;    // of them, handsets' first runs ever
    std::int64_t firstPassed = 0;
};

struct Yield {
    std::int64_t runs = 0;           // counted runs in the window
    std::int64_t handsets = 0;
    std::int64_t retests = 0;        // runs - handsets
    std::int64_t firstPassHandsets = 0;  // handsets whose first run ever is in the window
    std::int64_t firstPassPassed = 0;
    std::int64_t finalPassed = 0;    // handsets whose last run in the window passed
    std::int64_t notDone = 0;        // stopped or not done (left out)
    std::int64_t withoutSerial = 0;  // done but naming no handset (left out)
    std::optional<double> firstPassYield;  // null over no handset
    std::optional<double> finalYield;
    std::vector<HourYield> byHour;   // in time order
};

struct CpkRow {
    std::string limitSet;            // empty where the limits are not from a file
    std::string limitSetVersion;
    std::string measurement;
    std::string unit;
    std::optional<double> low;
    std::optional<double> high;
    std::int64_t n = 0;
    double mean = 0.0;
    std::optional<double> stdDev;
    Capability capability;
    std::vector<double> values;      // only where histograms are wanted
};

struct ParetoRow {
    std::string what;                // a measurement's name, or an error text
    std::int64_t count = 0;
    double share = 0.0;              // of the Pareto's whole count
    double cumulative = 0.0;
};

struct Failures {
    std::int64_t entries = 0;        // entries of the window's runs
    std::vector<ParetoRow> measurements;  // failing entries, by name
    std::vector<ParetoRow> errors;   // entries that did not measure, by error text
};

struct HourMean {
    std::int64_t hourUs = 0;
    std::int64_t n = 0;
    double mean = 0.0;
};

struct DriftRow {
    std::string measurement;
    std::string unit;
    std::string station;
    Moments atStation;               // the station's values
    Moments others;                  // the pool it was judged against: when named, the stations not
                                     // named before it; else those not named, itself left out
    std::optional<double> z;         // against `others`; null where either side has under 2 values or no spread
    bool drifting = false;           // named: |z| > 4, the largest of its round
    std::vector<HourMean> byHour;    // the station's mean by hour
};

struct Drift {
    std::vector<DriftRow> rows;      // stations with at least 10 values, by measurement then station
    std::map<std::string, std::vector<HourMean>> lineByHour;  // each measurement's mean by hour over the line
};

// How the stored runs would have fared under another limit set.
struct Rejudged {
    std::int64_t judged = 0;         // entries with a value judged by the new set
    std::int64_t kept = 0;           // entries with a value the new set has no limit for in its unit
    std::int64_t passToFail = 0;
    std::int64_t failToPass = 0;
    std::int64_t runsChanged = 0;    // counted runs of the window whose verdict changes
    Yield stored;                    // the yield as stored
    Yield rejudged;                  // the yield under the new set
};

struct Wanted {
    bool yield = false;
    bool cpk = false;
    bool failures = false;
    bool drift = false;
    bool histograms = false;         // keep each Cpk row's values
};

class LineFigures : public RowSink {
public:
    // `rejudge`, when given, must outlive the figures; the yields are then
    // those of the new set as well as the stored ones.
    LineFigures(Filter window, Wanted wanted, const LimitSet* rejudge = nullptr);
    ~LineFigures() override;

    void Run(const RunRow& run) override;
    void Entry(const EntryRow& entry) override;

    // After the scan.
    Yield YieldFigure() const;
    std::vector<CpkRow> Cpk() const;
    Failures FailuresFigure() const;
    Drift DriftFigure() const;
    Rejudged RejudgeFigure() const;

    // Runs the scans the wanted figures need on the store: the yield needs
    // every run stored (a serial's first run may lie before the window), the
    // entries only those of the window's runs.
    void ScanFrom(Store& store);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace talvane_results
