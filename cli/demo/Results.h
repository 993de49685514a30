#pragma once
// The results of a demo run: one entry per check or measurement of the plan,
// with its limit and verdict, printed as a table with a summary line or
// written as the run's results record for a station's database, in the
// layout the production-test example writes too (docs/results-record.md).

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace talvane_cli {

struct Result {
    enum class State { Pass, Fail, NoResult, NotRun };

    std::string step;      // the step of the plan
    std::string key;       // the measurement's name in the JSON results
    std::string name;      // as the table shows it
    std::string unit;
    bool hasValue = false; // a check (connected, call set up) has none
    double value = 0.0;
    double low = 0.0;
    double high = 0.0;
    std::string source;    // where the limit comes from
    State state = State::NotRun;
    unsigned long long busMs = 0;  // bus time the check or measurement took
};

struct RunSummary {
    int passed = 0;
    int failed = 0;  // failed, without result or not run
};

RunSummary Summarise(const std::vector<Result>& results);
// The results table and the summary line. The run's time is the tester's on
// the simulated station's bus clock (onBusClock), else the host's wall clock
// at a station on the network, and the line says which.
std::string FormatTable(const std::vector<Result>& results);
std::string FormatSummary(const RunSummary& summary, unsigned long long busMs, bool onBusClock);

// The layout of the results record; a change of its keys or their meaning
// takes the next number.
// Schema 2 adds id, done, station_name, product and limit_set.
constexpr int kRecordSchema = 2;
// Values and limits are printed, and recorded, with this many decimals; the
// times of the record are whole milliseconds.
constexpr int kValueDigits = 2;
constexpr int kTimeDigits = 3;

// The value as it is printed with that many decimals, as a JSON number that
// the writer prints the same way (33.18, never 33.18000030517578); null for
// a value that is not finite.
nlohmann::json Rounded(double value, int digits);

// The record's entries: name, result, value, unit, limits, limit source,
// time and error, each missing one null.
nlohmann::json ResultsJson(const std::vector<Result>& results);

// The limit file a run's limits came from, as the record names it.
struct LimitSetFacts {
    std::string name;
    std::string version;
    std::string sha256;      // 64 lowercase hex digits of the file's bytes
};

// What the record says of the run beside its entries.
struct RunFacts {
    std::string id;          // a UUID made when the run ends
    std::string timestamp;   // when the run began, UTC ISO 8601 (talvane_common::UtcTimestampText)
    std::string stationName; // which bench ran it (station says where the tester is)
    std::string product;     // the handset model; empty: null
    std::string handsetSerial;  // empty: null
    bool hasLimitSet = false;   // false: limits not from a file (null)
    LimitSetFacts limitSet;
    std::string library;     // the library's version
    std::string station;
    std::string tester;      // its identity
    std::string clock;       // the clock of the times
    bool done = false;       // the tester answered the connection (and, unless stopped, the plan ran to its end)
    bool stopped = false;    // Ctrl-C or SIGTERM ended the plan before its end
    bool onBusClock = false; // the simulated station's: tester_s is the run's bus time
    unsigned long long busMs = 0;
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
};

// The time as the record writes it: "2026-12-23T19:20:01+00:00".
nlohmann::json RecordJson(const RunFacts& run, const std::vector<Result>& results);

}  // namespace talvane_cli
