#pragma once
// The results of a demo run: one entry per check or measurement of the plan,
// with its limit and verdict, printed as a table with a summary line or
// written as JSON for a station's database.

#include <nlohmann/json.hpp>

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
// The results table and the summary line.
std::string FormatTable(const std::vector<Result>& results);
std::string FormatSummary(const RunSummary& summary, unsigned long long busMs);
nlohmann::json ResultsJson(const std::vector<Result>& results);

}  // namespace talvane_cli
