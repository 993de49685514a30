// Formatting the demo's results and its record. Numbers are printed as in
// the C locale whatever the host set (the program never calls setlocale).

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

// Why a result that failed has no value, as the table says it; null for one
// that has its value (or its check) to show.
nlohmann::json WhyNone(Result::State state)
{
    switch (state) {
    case Result::State::NoResult: return "no result";
    case Result::State::NotRun: return "not run";
    default: return nullptr;
    }
}

// A value with that many decimals; one too large for them in the
// exponent's form.
std::string Number(double value, int digits = kValueDigits)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.*f", digits, value);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof text)
        std::snprintf(text, sizeof text, "%.*e", digits, value);
    return text;
}

// Text that may be missing: null when it is.
nlohmann::json Text(const std::string& text) { return text.empty() ? nullptr : nlohmann::json(text); }

nlohmann::json Seconds(std::chrono::duration<double> seconds) { return Rounded(seconds.count(), kTimeDigits); }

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

std::string FormatSummary(const RunSummary& summary, unsigned long long busMs, bool onBusClock)
{
    char line[160];
    std::snprintf(line, sizeof line, "%s: %d of %d passed, %d failed (%.1f s %s)\n",
                  summary.failed == 0 ? "PASS" : "FAIL", summary.passed, summary.passed + summary.failed,
                  summary.failed, static_cast<double>(busMs) / 1000.0,
                  onBusClock ? "on the tester" : "by the wall clock");
    return line;
}

nlohmann::json Rounded(double value, int digits)
{
    if (!std::isfinite(value))
        return nullptr;
    // The printed text, read back: the nearest double to it, which the
    // writer prints as that text.
    return nlohmann::json::parse(Number(value, digits));
}

nlohmann::json ResultsJson(const std::vector<Result>& results)
{
    nlohmann::json list = nlohmann::json::array();
    for (const Result& r : results) {
        const bool measured = r.hasValue && (r.state == Result::State::Pass || r.state == Result::State::Fail);
        const auto limit = [&r](double bound) { return r.hasValue ? Rounded(bound, kValueDigits) : nullptr; };
        list.push_back({{"name", r.key},
                        {"result", r.state == Result::State::Pass ? "pass" : "fail"},
                        {"value", measured ? Rounded(r.value, kValueDigits) : nullptr},
                        {"unit", Text(r.unit)},
                        {"limits", {{"low", limit(r.low)}, {"high", limit(r.high)}}},
                        {"limit_source", Text(r.source)},
                        {"time_s", Seconds(std::chrono::milliseconds(r.busMs))},
                        {"error", WhyNone(r.state)}});
    }
    return list;
}

nlohmann::json RecordJson(const RunFacts& run, const std::vector<Result>& results)
{
    const bool passed = run.done && Summarise(results).failed == 0;
    const nlohmann::json limitSet =
        run.hasLimitSet ? nlohmann::json{{"name", run.limitSet.name},
                                         {"version", run.limitSet.version},
                                         {"sha256", run.limitSet.sha256}}
                        : nlohmann::json(nullptr);
    return {{"schema", kRecordSchema},
            {"id", run.id},
            {"timestamp", run.timestamp},
            {"library", Text(run.library)},
            {"station", run.station},
            {"station_name", run.stationName},
            {"product", Text(run.product)},
            // Given by the station (--handset-serial): the plan does not ask the handset for it.
            {"handset_serial", Text(run.handsetSerial)},
            {"limit_set", limitSet},
            {"done", run.done && !run.stopped},
            {"tester", Text(run.tester)},
            {"clock", run.clock},
            {"result", run.stopped ? "stopped" : passed ? "pass" : "fail"},
            {"tester_s", run.onBusClock ? Seconds(std::chrono::milliseconds(run.busMs)) : nullptr},
            {"wall_s", Seconds(std::chrono::steady_clock::now() - run.began)},
            {"results", ResultsJson(results)}};
}

}  // namespace talvane_cli
