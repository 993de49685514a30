// yield, cpk, failures, drift, rejudge and page: each a scan of the store into
// the line's figures, printed as a table, JSON or CSV, or drawn as the page.

#include "FigureCommands.h"

#include <cli/JsonText.h>
#include "LinePage.h"
#include <cli/Words.h>

#include <results/Figures.h>
#include <results/LimitSet.h>
#include <common/OutputFile.h>
#include <results/Store.h>
#include <results/Time.h>
#include <common/WallClock.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace talvane_cli {
namespace {

using namespace talvane_results;
using nlohmann::json;

// The options of one command, held while CLI11 parses into them by reference and read when the
// command runs. An empty string means the option was not given and does not narrow the scan.
struct FigureOptions {
    std::string stationName, product, limitSet, since, until;
    std::vector<std::string> csv;   // given: CSV, to standard output or the one file named
    // Kept because the vector alone cannot tell: a bare --csv leaves csv empty, just as no --csv
    // does. It stays null for a command that never calls AddCsvOption, such as page, and CsvGiven
    // is then false.
    CLI::Option* csvOption = nullptr;
    bool CsvGiven() const { return csvOption != nullptr && csvOption->count() > 0; }
    std::string limits;             // rejudge
    std::string page;               // page
};

// The time in UTC as text. The caller passes a time already cut to its hour; nothing is rounded
// here.
std::string IsoHour(std::int64_t timeUs)
{
    // The cast is spelled out because the clock's own tick differs between platforms and a
    // time_point takes no coarser tick implicitly. Where the tick is a nanosecond, 64 bits reach
    // to the year 2262.
    const auto when = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(timeUs)));
    return talvane_common::UtcTimestampText(when);
}

// A number as a cell, or an empty cell when there is none, so that a missing value is never read
// as 0. With the default format 0.123456789 becomes "0.123457". The format must hold exactly one
// conversion, for a double.
std::string Fixed(std::optional<double> value, const char* format = "%.6g")
{
    if (!value)
        return "";
    char text[48];
    // snprintf cuts a longer text off at 47 characters rather than run past the buffer.
    std::snprintf(text, sizeof text, format, *value);
    return text;
}
// A missing value becomes JSON null, where Fixed gives an empty cell.
json Json(std::optional<double> value) { return value ? json(*value) : json(); }

// A figure's rows as text, for a table or CSV.
struct Sheet {
    // The three members go together: numeric needs one entry per column and each row one cell per
    // column, since Table indexes them all by the column's number without a check.
    std::vector<std::string> columns;
    std::vector<bool> numeric;
    std::vector<std::vector<std::string>> rows;

    // Two passes: the first finds each column's widest cell, header included, the second pads to
    // it. All rows must therefore be in the sheet before this is called.
    std::string Table() const
    {
        std::vector<std::size_t> widths(columns.size());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            widths[c] = columns[c].size();
            for (const auto& row : rows)
                widths[c] = std::max(widths[c], row[c].size());
        }
        std::string text;
        auto line = [&](const std::vector<std::string>& cells) {
            std::string out;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                // The smaller of the two sizes is subtracted so that the unsigned difference
                // cannot wrap round to a huge pad.
                const std::string pad(widths[c] - std::min(widths[c], cells[c].size()), ' ');
                // Numbers are padded on the left so that their digits line up, text on the right.
                // In a column 4 wide, "12" becomes "  12" as a number and "12  " as text. A text
                // cell in the last column gets no pad, so such lines carry no trailing blanks.
                out += (c ? "  " : "") + (numeric[c] ? pad + cells[c] : cells[c] + (c + 1 < cells.size() ? pad : ""));
            }
            text += out + "\n";
        };
        line(columns);
        for (const auto& row : rows)
            line(row);
        return text;
    }
    std::string Csv() const
    {
        std::string text;
        // The lambda is called on the spot and lists pointers to the header and then to each row,
        // so one loop writes them all without copying a cell. The range-for keeps the returned
        // list alive until the loop ends.
        for (const auto* cells : [&] {
                 std::vector<const std::vector<std::string>*> all{&columns};
                 for (const auto& row : rows)
                     all.push_back(&row);
                 return all;
             }()) {
            // Cells go out unpadded, each through CsvField, with a comma before all but the first.
            // An empty cell still gets its comma, so the columns keep their places.
            for (std::size_t c = 0; c < cells->size(); ++c)
                text += (c ? "," : "") + CsvField((*cells)[c]);
            text += "\n";
        }
        return text;
    }
};

// Writes an output the command makes: standard output, or a file by the
// rule of every output of the program (written beside itself and renamed,
// or a FIFO opened once without waiting).
int WriteOut(const std::string& path, const std::string& text)
{
    if (path.empty() || path == "-") {
        // The flush comes before the test of the stream: a full disk or a closed pipe may show
        // only when the buffered text is really written, and the exit code has to tell of it.
        std::cout << text << std::flush;
        return std::cout ? kResultsDone : kResultsUnusable;
    }
    talvane_common::OutputFile out;
    std::string why;
    // The steps stop at the first that fails, and why then holds that step's reason. Finish must
    // be reached for the output to count as written, so its failure is reported like the others.
    if (!out.Open(path, why) || !out.Write(text, why) || !out.Finish(why)) {
        SayResults(why);
        return kResultsUnusable;
    }
    return kResultsDone;
}

// Turns the options into the scan's filter. Only the options given are set, and the rest of the
// filter stays as Filter makes it.
Filter WindowOf(const FigureOptions& options)
{
    Filter filter;
    if (!options.stationName.empty())
        filter.stationName = options.stationName;
    if (!options.product.empty())
        filter.product = options.product;
    if (!options.limitSet.empty())
        filter.limitSetName = options.limitSet;
    if (!options.since.empty())
        filter.sinceUs = ParseIsoTimeUs(options.since);
    if (!options.until.empty())
        filter.untilUs = ParseIsoTimeUs(options.until);
    return filter;
}

// The window in words for the page's subtitle, such as "station B2, since 2027-01-04". Times
// appear as the user typed them, not converted to UTC.
std::string WindowText(const FigureOptions& options)
{
    std::string text;
    auto part = [&](const char* what, const std::string& value) {
        if (!value.empty())
            text += std::string(text.empty() ? "" : ", ") + what + " " + value;
    };
    part("station", options.stationName);
    part("product", options.product);
    part("limit set", options.limitSet);
    part("since", options.since);
    part("until", options.until);
    return text.empty() ? "every run stored" : text;
}

// The counts go out beside the ratios, so that a reader can work out or combine yields without
// rounding. A yield without a value is null, and a window without runs gives an empty by_hour
// array, not null.
json YieldJson(const Yield& yield)
{
    json hours = json::array();
    for (const HourYield& hour : yield.byHour)
        hours.push_back({{"hour", IsoHour(hour.hourUs)}, {"runs", hour.runs}, {"passed", hour.passed},
                         {"first_runs", hour.firstRuns}, {"first_passed", hour.firstPassed}});
    return {{"runs", yield.runs},
            {"handsets", yield.handsets},
            {"retests", yield.retests},
            {"first_pass_handsets", yield.firstPassHandsets},
            {"first_pass_passed", yield.firstPassPassed},
            {"first_pass_yield", Json(yield.firstPassYield)},
            {"final_passed", yield.finalPassed},
            {"final_yield", Json(yield.finalYield)},
            {"not_done", yield.notDone},
            {"without_serial", yield.withoutSerial},
            {"by_hour", hours}};
}

// A ratio from 0 to 1 as a percentage with one decimal: 0.98765 becomes "98.8 %". No ratio gives
// "-", which in a sentence reads better than the empty text of Fixed.
std::string Percent(std::optional<double> ratio) { return ratio ? Fixed(*ratio * 100.0, "%.1f") + " %" : "-"; }

// One row for the whole window, then one per hour. The first two count columns count runs, and the
// first_ columns of the "all" row count handsets by their first run.
Sheet YieldSheet(const Yield& yield)
{
    Sheet sheet{{"hour", "runs", "passed", "first_runs", "first_passed"}, {false, true, true, true, true}, {}};
    // The passed cell is left empty here and filled in below, once the hours have been added up;
    // the row is pushed first so that it heads the table.
    sheet.rows.push_back({"all", std::to_string(yield.runs), "", std::to_string(yield.firstPassHandsets),
                          std::to_string(yield.firstPassPassed)});
    std::int64_t passed = 0;
    for (const HourYield& hour : yield.byHour) {
        passed += hour.passed;
        sheet.rows.push_back({IsoHour(hour.hourUs), std::to_string(hour.runs), std::to_string(hour.passed),
                              std::to_string(hour.firstRuns), std::to_string(hour.firstPassed)});
    }
    sheet.rows.front()[2] = std::to_string(passed);
    return sheet;
}

// The two yields have different bases: first-pass is over the handsets whose first run is in the
// window, final over all handsets counted in it. With 19 of 20 first runs passed the line reads
// "95.0 % (19 of 20 ...". The hourly table follows.
std::string YieldText(const Yield& yield)
{
    std::string text = "runs " + std::to_string(yield.runs) + ", handsets " + std::to_string(yield.handsets) +
                       ", retests " + std::to_string(yield.retests) + "\nfirst-pass yield " +
                       Percent(yield.firstPassYield) + " (" + std::to_string(yield.firstPassPassed) + " of " +
                       std::to_string(yield.firstPassHandsets) + " handsets whose first run is in the window)\n" +
                       "final yield " + Percent(yield.finalYield) + " (" + std::to_string(yield.finalPassed) +
                       " of " + std::to_string(yield.handsets) + ")\nleft out: " + std::to_string(yield.notDone) +
                       " stopped or not done, " + std::to_string(yield.withoutSerial) + " without a serial\n\n";
    return text + YieldSheet(yield).Table();
}

Sheet CpkSheet(const std::vector<CpkRow>& rows)
{
    Sheet sheet{{"limit_set", "version", "measurement", "unit", "low", "high", "n", "mean", "stddev", "cp", "cpk",
                 "mark"},
                {false, false, false, false, true, true, true, true, true, true, true, false},
                {}};
    // Limits, deviation, cp and cpk may be missing and then leave their cells empty. CpkMark is
    // given the same optional cpk, so the mark follows the unrounded value and not the three
    // decimals shown.
    for (const CpkRow& row : rows)
        sheet.rows.push_back({row.limitSet, row.limitSetVersion, row.measurement, row.unit, Fixed(row.low),
                              Fixed(row.high), std::to_string(row.n), Fixed(row.mean), Fixed(row.stdDev),
                              Fixed(row.capability.cp, "%.3f"), Fixed(row.capability.cpk, "%.3f"),
                              CpkMark(row.capability.cpk)});
    return sheet;
}

// A row with no limit set has null for both the set's name and its version, so that it is not
// taken for a set with an empty name.
json CpkJson(const std::vector<CpkRow>& rows)
{
    json out = json::array();
    for (const CpkRow& row : rows)
        out.push_back({{"limit_set", row.limitSet.empty() ? json() : json(row.limitSet)},
                       {"limit_set_version", row.limitSet.empty() ? json() : json(row.limitSetVersion)},
                       {"measurement", row.measurement}, {"unit", row.unit}, {"low", Json(row.low)},
                       {"high", Json(row.high)}, {"n", row.n}, {"mean", row.mean}, {"stddev", Json(row.stdDev)},
                       {"cp", Json(row.capability.cp)}, {"cpk", Json(row.capability.cpk)},
                       {"below_1_33", row.capability.cpk && *row.capability.cpk < kCpkCapable},
                       {"below_1_00", row.capability.cpk && *row.capability.cpk < kCpkIncapable}});
    // Both below_ flags are false when there is no cpk, so false alone does not mean capable: a
    // reader must look at whether cpk is null. A cpk under the lower threshold sets both flags.
    return out;
}

Sheet FailuresSheet(const Failures& failures)
{
    Sheet sheet{{"kind", "what", "count", "share", "cumulative"}, {false, false, true, true, true}, {}};
    // Both lists go into one sheet, told apart by the kind column. Class template deduction turns
    // the two literals of different length into const char*, so both pairs have one type, and the
    // pointers spare a copy of the lists.
    for (const auto& [kind, rows] : {std::pair{"measurement", &failures.measurements}, {"error", &failures.errors}})
        for (const ParetoRow& row : *rows)
            sheet.rows.push_back({kind, row.what, std::to_string(row.count), Fixed(row.share, "%.4f"),
                                  Fixed(row.cumulative, "%.4f")});
    return sheet;
}

json FailuresJson(const Failures& failures)
{
    auto rows = [](const std::vector<ParetoRow>& pareto) {
        json out = json::array();
        for (const ParetoRow& row : pareto)
            out.push_back({{"what", row.what}, {"count", row.count}, {"share", row.share},
                           {"cumulative", row.cumulative}});
        return out;
    };
    return {{"entries", failures.entries}, {"measurements", rows(failures.measurements)},
            {"errors", rows(failures.errors)}};
}

// A row sets one station's values of a measurement against those of the other stations. The
// drifting cell is empty unless the row is marked, so the marked rows stand out.
Sheet DriftSheet(const Drift& drift)
{
    Sheet sheet{{"measurement", "station", "unit", "n", "mean", "stddev", "others_n", "others_mean",
                 "others_stddev", "z", "drifting"},
                {false, false, false, true, true, true, true, true, true, true, false},
                {}};
    for (const DriftRow& row : drift.rows)
        sheet.rows.push_back({row.measurement, row.station, row.unit, std::to_string(row.atStation.n),
                              Fixed(row.atStation.mean), Fixed(row.atStation.StdDev()), std::to_string(row.others.n),
                              Fixed(row.others.mean), Fixed(row.others.StdDev()), Fixed(row.z, "%.2f"),
                              row.drifting ? "DRIFTING" : ""});
    return sheet;
}

json HoursJson(const std::vector<HourMean>& hours)
{
    json out = json::array();
    for (const HourMean& hour : hours)
        out.push_back({{"hour", IsoHour(hour.hourUs)}, {"n", hour.n}, {"mean", hour.mean}});
    return out;
}

json DriftJson(const Drift& drift)
{
    json rows = json::array();
    // Made an object at once, so that a scan without drift writes {} and not null.
    json lines = json::object();
    for (const DriftRow& row : drift.rows) {
        json one = {{"measurement", row.measurement}, {"station", row.station}, {"unit", row.unit},
                    {"n", row.atStation.n}, {"mean", row.atStation.mean}, {"stddev", Json(row.atStation.StdDev())},
                    {"others_n", row.others.n}, {"others_mean", row.others.mean},
                    {"others_stddev", Json(row.others.StdDev())}, {"z", Json(row.z)}, {"drifting", row.drifting}};
        // Only drifting rows carry their hours, which keeps the output short. The line's hours are
        // stored once per measurement: two stations drifting in the same one write the same entry.
        // The call to at throws if lineByHour lacks the measurement of a drifting row.
        if (row.drifting) {
            one["by_hour"] = HoursJson(row.byHour);
            lines[row.measurement] = HoursJson(drift.lineByHour.at(row.measurement));
        }
        rows.push_back(std::move(one));
    }
    return {{"rows", rows}, {"line_by_hour", lines}};
}

// The table's words under the drift table: each drifting station's mean by
// hour beside the line's, which shows when it began.
std::string DriftText(const Drift& drift)
{
    std::string text = DriftSheet(drift).Table();
    for (const DriftRow& row : drift.rows) {
        if (!row.drifting)
            continue;
        text += "\n" + row.station + " drifts in " + row.measurement + " (z " + Fixed(row.z, "%.1f") + "):\n";
        Sheet hours{{"hour", "n", "station mean", "line mean"}, {false, true, true, true}, {}};
        const std::vector<HourMean>& line = drift.lineByHour.at(row.measurement);
        for (const HourMean& hour : row.byHour) {
            // Stays empty when the line has no mean for that hour, which leaves the cell blank.
            // The hours are matched by their exact start, not by position, since the two lists
            // need not have the same length.
            std::string lineMean;
            for (const HourMean& all : line)
                if (all.hourUs == hour.hourUs)
                    lineMean = Fixed(all.mean);
            hours.rows.push_back({IsoHour(hour.hourUs), std::to_string(hour.n), Fixed(hour.mean), lineMean});
        }
        text += hours.Table();
    }
    return text;
}

// One figure's command: what it scans for, and its three forms (in the order of
// SetUpYield, SetUpCpk, SetUpFailures, SetUpDrift).
struct Figure {
    // The parts of the scan this figure needs. The three functions below may read only what is
    // asked for here.
    Wanted wanted;
    std::function<json(const LineFigures&)> asJson;
    std::function<Sheet(const LineFigures&)> asSheet;
    std::function<std::string(const LineFigures&)> asTable;
};

// The SetUp functions pick their entry by index, so a new figure goes at the end or their numbers
// change too. The first four flags stand for yield, cpk, failures and drift, in that order; the
// fifth is off here and is set only by Page. SetUpFigure keeps a reference to an entry, which
// holds because the array lives as long as the program.
const Figure kFigures[] = {
    {{true, false, false, false, false},
     [](const LineFigures& f) { return YieldJson(f.YieldFigure()); },
     [](const LineFigures& f) { return YieldSheet(f.YieldFigure()); },
     [](const LineFigures& f) { return YieldText(f.YieldFigure()); }},
    {{false, true, false, false, false}, [](const LineFigures& f) { return CpkJson(f.Cpk()); },
     [](const LineFigures& f) { return CpkSheet(f.Cpk()); },
     [](const LineFigures& f) { return CpkSheet(f.Cpk()).Table(); }},
    {{false, false, true, false, false}, [](const LineFigures& f) { return FailuresJson(f.FailuresFigure()); },
     [](const LineFigures& f) { return FailuresSheet(f.FailuresFigure()); },
     [](const LineFigures& f) { return FailuresSheet(f.FailuresFigure()).Table(); }},
    {{false, false, false, true, false}, [](const LineFigures& f) { return DriftJson(f.DriftFigure()); },
     [](const LineFigures& f) { return DriftSheet(f.DriftFigure()); },
     [](const LineFigures& f) { return DriftText(f.DriftFigure()); }},
};

const char kWindowFooter[] =
    "The window: --station-name, --product, --limit-set and --since/--until (ISO 8601, e.g. 2027-01-04T06:00; UTC "
    "unless a zone is given: Z, +02:00). A run counts in the yields when it was done and names a handset serial; "
    "first-pass yield is over the handsets whose first run ever stored lies in the window.";

// CLI11 keeps references to these strings and fills them during parsing, so options must outlive
// the command's parse. The callers see to that with a shared pointer that the returned function
// holds.
void AddWindowOptions(CLI::App& command, FigureOptions& options)
{
    // A CLI11 check returns an empty string for a good value and the error's text for a bad one. A
    // mistyped time is thus refused while parsing, before a store is opened.
    const auto isoTime = [](const std::string& text) {
        return ParseIsoTimeUs(text) ? std::string() : "not an ISO 8601 time (2027-01-04, 2027-01-04T06:30[:00][Z|+02:00])";
    };
    command.add_option("--station-name", options.stationName, "only the runs of this bench");
    command.add_option("--product", options.product, "only the runs of this handset model");
    command.add_option("--limit-set", options.limitSet, "only the runs judged by the limit set of this name");
    command.add_option("--since", options.since, "only the runs that began at or after this time")->check(isoTime);
    command.add_option("--until", options.until, "only the runs that began before this time")->check(isoTime);
}

// The store, read only: a figure never makes a store or migrates one.
std::unique_ptr<Store> OpenForFigures(const ResultsContext& context)
{
    return Store::Open(context.StoreWhere(), Access::ReadOnly);
}

// Runs one figure from start to end: open the store, scan it once, then print one form. ScanFrom
// must come before the form's function, which only reads what the scan gathered.
int RunFigure(const Figure& figure, const FigureOptions& options, const Program& program,
              const ResultsContext& context)
{
    std::unique_ptr<Store> store = OpenForFigures(context);
    LineFigures figures(WindowOf(options), figure.wanted);
    figures.ScanFrom(*store);
    if (program.options.json)
        return WriteOut("", JsonText(figure.asJson(figures), 2) + "\n");
    // Bare --csv leaves the list empty, and front() of an empty vector is undefined, hence the
    // test. The empty path then means standard output to WriteOut.
    if (options.CsvGiven())
        return WriteOut(options.csv.empty() ? "" : options.csv.front(), figure.asSheet(figures).Csv());
    return WriteOut("", Utf8Escaped(figure.asTable(figures)));
}

// Judges the stored values by another limit set and shows the yields before and after. The store
// is opened read only, so the new verdicts exist only in the output.
int Rejudge(const FigureOptions& options, const Program& program, const ResultsContext& context)
{
    LimitSet set;
    try {
        // The limit file is read before the store is opened, so a bad file costs no scan. Only a
        // LimitSetError is turned into an exit code here; other exceptions pass to the caller.
        set = ReadLimitSet(options.limits);
    } catch (const LimitSetError& error) {
        SayResults(error.what());
        return kResultsUnusable;
    }
    std::unique_ptr<Store> store = OpenForFigures(context);
    // The figures are handed a pointer to set, so set is declared first and outlives them. The
    // yield flag alone is on, as both results are yields.
    LineFigures figures(WindowOf(options), Wanted{true, false, false, false, false}, &set);
    figures.ScanFrom(*store);
    const Rejudged r = figures.RejudgeFigure();
    if (program.options.json)
        return WriteOut("", JsonText({{"limit_set", {{"name", set.name}, {"version", set.version}}},
                                      {"judged", r.judged}, {"kept", r.kept}, {"pass_to_fail", r.passToFail},
                                      {"fail_to_pass", r.failToPass}, {"runs_changed", r.runsChanged},
                                      {"stored", YieldJson(r.stored)}, {"rejudged", YieldJson(r.rejudged)}},
                                     2) +
                                "\n");
    // This sheet is the CSV form: yields stay plain ratios such as 0.985 for a program to read,
    // and a missing one is an empty cell.
    Sheet sheet{{"figure", "stored", "rejudged"}, {false, true, true}, {}};
    auto row = [&](const char* what, const std::string& stored, const std::string& now) {
        sheet.rows.push_back({what, stored, now});
    };
    row("first_pass_yield", Fixed(r.stored.firstPassYield), Fixed(r.rejudged.firstPassYield));
    row("first_pass_passed", std::to_string(r.stored.firstPassPassed), std::to_string(r.rejudged.firstPassPassed));
    row("final_yield", Fixed(r.stored.finalYield), Fixed(r.rejudged.finalYield));
    row("final_passed", std::to_string(r.stored.finalPassed), std::to_string(r.rejudged.finalPassed));
    row("handsets", std::to_string(r.stored.handsets), std::to_string(r.rejudged.handsets));
    row("runs", std::to_string(r.stored.runs), std::to_string(r.rejudged.runs));
    if (options.CsvGiven())
        return WriteOut(options.csv.empty() ? "" : options.csv.front(), sheet.Csv());
    std::string text = "under " + set.name + " " + set.version + " (nothing stored is changed): " +
                       std::to_string(r.judged) + " values judged by the new set, " + std::to_string(r.kept) +
                       " kept their result (no limit of their name and unit in the set); " + std::to_string(r.passToFail) +
                       " pass to fail, " + std::to_string(r.failToPass) + " fail to pass; " +
                       std::to_string(r.runsChanged) + " runs change their verdict\n\n";
    // A copy for people, with the ratios turned into percentages: "0.985" becomes "98.5 %" and an
    // empty cell "-". The empty test must come first, because std::stod throws on empty text. Rows
    // are found by "yield" in their name, so first_pass_passed and the other counts are left as
    // they are.
    Sheet shown = sheet;
    for (auto& cells : shown.rows)
        if (cells[0].find("yield") != std::string::npos)
            for (std::size_t c = 1; c < 3; ++c)
                cells[c] = cells[c].empty() ? "-" : Percent(std::stod(cells[c]));
    return WriteOut("", Utf8Escaped(text + shown.Table()));
}

// One scan with every part wanted feeds all four figures, so they describe the same window of the
// same store. WriteOut is not used because the file has to be opened before the scan and written
// after it.
int Page(const FigureOptions& options, const ResultsContext& context)
{
    // The page's file is tried before the scan, so that a path that cannot
    // be written costs no scan.
    talvane_common::OutputFile out;
    std::string why;
    if (!out.Open(options.page, why)) {
        SayResults(why);
        return kResultsUnusable;
    }
    std::unique_ptr<Store> store = OpenForFigures(context);
    LineFigures figures(WindowOf(options), Wanted{true, true, true, true, true});
    figures.ScanFrom(*store);
    LineView view;
    view.title = "The line";
    view.subtitle = store->Name() + ": " + WindowText(options) + "; made " +
                    talvane_common::UtcTimestampText(std::chrono::system_clock::now());
    view.yield = figures.YieldFigure();
    view.cpk = figures.Cpk();
    view.failures = figures.FailuresFigure();
    view.drift = figures.DriftFigure();
    // The page counts as written only when Finish succeeds; a failure of either step is told and
    // gives the exit code for an unusable result.
    if (!out.Write(Utf8Escaped(LinePage(view)), why) || !out.Finish(why)) {
        SayResults(why);
        return kResultsUnusable;
    }
    return kResultsDone;
}

void AddCsvOption(CLI::App& command, FigureOptions& options)
{
    // With expected(0, 1) the option takes a file name or nothing, so a word right after --csv is
    // read as the file. The option's pointer is kept for CsvGiven.
    options.csvOption = command.add_option("--csv", options.csv, "CSV with a header row, to standard output or to FILE")
                            ->expected(0, 1)
                            ->type_name("[FILE]");
}

// Only declares the options; the work is in the returned function, which is to be called after
// parsing. It shares ownership of the options but holds figure and context by reference, so both
// must outlive it.
ResultsRun SetUpFigure(const Figure& figure, CLI::App& command, const ResultsContext& context)
{
    auto options = std::make_shared<FigureOptions>();
    AddWindowOptions(command, *options);
    AddCsvOption(command, *options);
    // The window's text goes in front of any footer the command already has, which is read before
    // it is replaced.
    command.footer(std::string(kWindowFooter) + "\n\n" + command.get_footer());
    return [&figure, &context, options] {
        // The flag --json belongs to the program and not to this command, so the clash is tested
        // when the command runs. It is thrown as CLI11's own error, not returned as an exit code.
        if (options->CsvGiven() && context.program->options.json)
            throw CLI::ExcludesError("--csv", "--json");
        return RunFigure(figure, *options, *context.program, context);
    };
}

}  // namespace

ResultsRun SetUpYield(CLI::App& command, const ResultsContext& context)
{
    return SetUpFigure(kFigures[0], command, context);
}
ResultsRun SetUpCpk(CLI::App& command, const ResultsContext& context)
{
    return SetUpFigure(kFigures[1], command, context);
}
ResultsRun SetUpFailures(CLI::App& command, const ResultsContext& context)
{
    return SetUpFigure(kFigures[2], command, context);
}
ResultsRun SetUpDrift(CLI::App& command, const ResultsContext& context)
{
    return SetUpFigure(kFigures[3], command, context);
}

// Set up apart from the other figures because it needs the limit file, which is required, and has
// its own output. The window, CSV and --json rules are the same as in SetUpFigure.
ResultsRun SetUpRejudge(CLI::App& command, const ResultsContext& context)
{
    auto options = std::make_shared<FigureOptions>();
    command.add_option("--limits", options->limits, "the limit file to judge the stored values by")->required();
    AddWindowOptions(command, *options);
    AddCsvOption(command, *options);
    command.footer(std::string("Each stored entry with a value is judged by the new set's limit of its name; an "
                               "entry whose name the set has no limit for keeps its result (their count is "
                               "shown). ") +
                   kWindowFooter + "\n\n" + command.get_footer());
    return [&context, options] {
        if (options->CsvGiven() && context.program->options.json)
            throw CLI::ExcludesError("--csv", "--json");
        return Rejudge(*options, *context.program, context);
    };
}

// The file is a required positional argument. There is no --csv here, and the returned function
// does not look at --json: the command's one form is the page.
ResultsRun SetUpPage(CLI::App& command, const ResultsContext& context)
{
    auto options = std::make_shared<FigureOptions>();
    command.add_option("FILE", options->page, "the HTML page to write (self-contained: no script, nothing fetched)")
        ->required();
    AddWindowOptions(command, *options);
    command.footer(std::string(kWindowFooter) + "\n\n" + command.get_footer());
    return [&context, options] { return Page(*options, context); };
}

}  // namespace talvane_cli
