#pragma once
// The plain rows the line's figures are computed from, as the store hands
// them out: one row per run and one per entry of a run's record. Fields are
// views into the store's own buffers, valid for the call they are handed to;
// a sink that keeps one copies it. A missing value (null in the record) has
// its flag clear.

#include <cstdint>
#include <string_view>

namespace talvane_results {

struct RunRow {
    std::int64_t key = 0;          // the store's own number of the run, for its entries
    std::string_view id;           // the record's id (a UUID, or a schema-1 file's SHA-256)
    std::int64_t timeUs = 0;       // when the run began, microseconds since 1970 UTC
    std::string_view stationName;  // which bench ran it
    bool hasProduct = false;
    std::string_view product;
    bool hasSerial = false;
    std::string_view handsetSerial;
    bool hasLimitSet = false;
    std::string_view limitSetName;
    std::string_view limitSetVersion;
    std::string_view result;       // "pass", "fail" or "stopped"
    bool done = true;              // false: the plan could not run to its end
};

struct EntryRow {
    std::int64_t runKey = 0;       // RunRow::key of its run
    std::string_view name;
    std::string_view result;       // "pass" or "fail"
    bool hasValue = false;
    double value = 0.0;
    std::string_view unit;         // empty when null
    bool hasLow = false;
    double low = 0.0;
    bool hasHigh = false;
    double high = 0.0;
    bool hasError = false;
    std::string_view error;
};

// What a scan of the store hands out: first every run that the filter
// takes, in no set order, then every entry of those runs.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void Run(const RunRow& run) = 0;
    virtual void Entry(const EntryRow& entry) = 0;
};

}  // namespace talvane_results
