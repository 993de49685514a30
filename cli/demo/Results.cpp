// Formatting the demo's results. Numbers are printed as in the C locale
// whatever the host set (the program never calls setlocale).

#include "Results.h"

#include <cmath>
#include <cstdio>

namespace talvane_cli {
namespace {

const char* StateText(Result::State state)
{
    switch (state) {
    case Result::State::Pass: return "pass";
    case Result::State::Fail: return "FAIL";
    case Result::State::NoResult: return "FAIL (no result)";
    case Result::State::NotRun: return "FAIL (not run)";
    }
    return "";
}

const char* StateKey(Result::State state)
{
    switch (state) {
    case Result::State::Pass: return "pass";
    case Result::State::Fail: return "fail";
    case Result::State::NoResult: return "no result";
    case Result::State::NotRun: return "not run";
    }
    return "";
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string LimitText(const Result& r)
{
    if (!r.hasValue)
        return "done";
    if (r.low == r.high)
        return "= " + Number(r.low);
    if (std::isinf(r.low))
        return "<= " + Number(r.high);
    if (std::isinf(r.high))
        return ">= " + Number(r.low);
    return Number(r.low) + " .. " + Number(r.high);
}

}  // namespace

RunSummary Summarise(const std::vector<Result>& results)
{
    RunSummary summary;
    for (const Result& r : results)
        (r.state == Result::State::Pass ? summary.passed : summary.failed) += 1;
    return summary;
}

std::string FormatTable(const std::vector<Result>& results)
{
    std::string table;
    char line[256];
    std::snprintf(line, sizeof line, "%-34s %-30s %8s %-4s %-16s %s\n", "Step", "Measurement", "Value", "Unit",
                  "Limit", "Result");
    table += line;
    std::string lastStep;
    for (const Result& r : results) {
        const std::string value = r.hasValue && (r.state == Result::State::Pass || r.state == Result::State::Fail)
                                      ? Number(r.value)
                                      : (r.hasValue ? "-" : "");
        std::snprintf(line, sizeof line, "%-34s %-30s %8s %-4s %-16s %s\n",
                      r.step == lastStep ? "" : r.step.c_str(), r.name.c_str(), value.c_str(), r.unit.c_str(),
                      LimitText(r).c_str(), StateText(r.state));
        table += line;
        lastStep = r.step;
    }
    return table;
}

std::string FormatSummary(const RunSummary& summary, unsigned long long busMs)
{
    char line[160];
    std::snprintf(line, sizeof line, "%s: %d of %d passed, %d failed (%.1f s on the tester)\n",
                  summary.failed == 0 ? "PASS" : "FAIL", summary.passed, summary.passed + summary.failed,
                  summary.failed, static_cast<double>(busMs) / 1000.0);
    return line;
}

nlohmann::json ResultsJson(const std::vector<Result>& results)
{
    nlohmann::json list = nlohmann::json::array();
    for (const Result& r : results) {
        nlohmann::json entry = {{"step", r.step}, {"measurement", r.key}, {"name", r.name},
                                {"result", StateKey(r.state)}, {"bus_time_ms", r.busMs}};
        if (r.hasValue) {
            entry["unit"] = r.unit;
            const bool measured = r.state == Result::State::Pass || r.state == Result::State::Fail;
            entry["value"] = measured ? nlohmann::json(r.value) : nlohmann::json(nullptr);
            entry["low"] = std::isinf(r.low) ? nlohmann::json(nullptr) : nlohmann::json(r.low);
            entry["high"] = std::isinf(r.high) ? nlohmann::json(nullptr) : nlohmann::json(r.high);
            entry["limit_source"] = r.source;
        }
        list.push_back(entry);
    }
    return list;
}

}  // namespace talvane_cli
