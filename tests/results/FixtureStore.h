/*
 * Turns each plain run into a store row, asks the filter about that row and passes it to the sink
 * if taken; entries follow only for runs that were taken. A test fills the public vectors directly
 * before the figures scan, since Add keeps nothing. The scan counter lets a test check how many
 * passes a figure made.
 */
#pragma once
// A store of a few runs held in memory, for the line's figures without a
// database: runs and entries written as plain values, handed out by Scan as
// the store hands them (every run the filter takes, then their entries).

#include <results/Figures.h>
#include <results/Store.h>

#include <optional>
#include <string>
#include <vector>

namespace talvane_results_test {

// The defaulted members come last, so a test can write {1, H(0), "A", "S1", "fail"} for a finished
// run without limit set or product.
struct FixtureRun {
    std::int64_t key;
    std::int64_t timeUs;
    std::string station;
    std::optional<std::string> serial;
    std::string result;
    bool done = true;
    std::optional<std::string> limitSet = std::nullopt;  // "name" at version "1"
    std::optional<std::string> product = std::nullopt;
};

// runKey must equal the key of a run in the store, or the entry is never handed out. An empty low
// or high means no limit on that side.
struct FixtureEntry {
    std::int64_t runKey;
    std::string name;
    std::string result;
    std::optional<double> value;
    std::optional<double> low;
    std::optional<double> high;
    std::optional<std::string> error;
    std::string unit;
};

class FixtureStore : public talvane_results::Store {
public:
    std::vector<FixtureRun> runs;
    std::vector<FixtureEntry> entries;
    // Never reset, so figures scanned one after another from the same store add up.
    int scans = 0;

    talvane_results::Added Add(std::string_view, const std::string&) override
    {
        return talvane_results::Added::Stored;
    }
    std::string Name() const override { return "fixture"; }

    static talvane_results::RunRow RowOf(const FixtureRun& run)
    {
        talvane_results::RunRow row;
        row.key = run.key;
        // The same for every run: rows are told apart by key alone.
        row.id = "id";
        row.timeUs = run.timeUs;
        row.stationName = run.station;
        row.hasSerial = run.serial.has_value();
        if (run.serial)
            row.handsetSerial = *run.serial;
        row.hasProduct = run.product.has_value();
        if (run.product)
            row.product = *run.product;
        row.hasLimitSet = run.limitSet.has_value();
        if (run.limitSet) {
            row.limitSetName = *run.limitSet;
            row.limitSetVersion = "1";
        }
        row.result = run.result;
        row.done = run.done;
        return row;
    }

    void Scan(const talvane_results::Filter& filter, talvane_results::RowSink& sink) override
    {
        ++scans;
        std::vector<std::int64_t> taken;
        for (const FixtureRun& run : runs) {
            const talvane_results::RunRow row = RowOf(run);
            if (talvane_results::Takes(filter, row)) {
                sink.Run(row);
                taken.push_back(run.key);
            }
        }
        // The sink has every taken run by now; a filter for runs only gets no entries.
        if (filter.runsOnly)
            return;
        for (const FixtureEntry& entry : entries) {
            bool of = false;
            // A flag rather than a call per match, so an entry goes out once even if two taken
            // runs share a key.
            for (std::int64_t key : taken)
                of = of || key == entry.runKey;
            if (!of)
                continue;
            talvane_results::EntryRow row;
            row.runKey = entry.runKey;
            row.name = entry.name;
            row.result = entry.result;
            row.hasValue = entry.value.has_value();
            // 0.0 also fills in for a missing value, so only hasValue tells it from a measured
            // 0.0; the limits below work alike.
            row.value = entry.value.value_or(0.0);
            row.unit = entry.unit;
            row.hasLow = entry.low.has_value();
            row.low = entry.low.value_or(0.0);
            row.hasHigh = entry.high.has_value();
            row.high = entry.high.value_or(0.0);
            row.hasError = entry.error.has_value();
            if (entry.error)
                row.error = *entry.error;
            sink.Entry(row);
        }
    }
};

}  // namespace talvane_results_test
