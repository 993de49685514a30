// Writing the line's page: a few charts in inline SVG over the figures, each
// of a fixed size whatever the store holds.

#include "LinePage.h"

#include <cli/profile/ProfilePage.h>
#include <common/WallClock.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace talvane_cli {
namespace {

using talvane_profile::Escaped;
using namespace talvane_results;

constexpr int kMostBars = 240;         // hours drawn before they are drawn in buckets
constexpr int kBins = 40;              // a histogram's bins
// The drift table of named stations is cut at this number too.
constexpr std::size_t kMostPareto = 20;  // rows of each Pareto
constexpr double kSmallWidth = 360, kSmallHeight = 150;  // a histogram's or a drift chart's
constexpr double kPad = 34;            // room for an axis's labels

// The class names here are repeated as text in the code below: below100 and below133 come from
// MarkClass, and DriftChart writes below100 itself. A name changed in one place only loses its
// colour without any error.
const char kStyle[] =
    "body{font:14px/1.4 sans-serif;color:#222;margin:24px;background:#fff;max-width:1500px}"
    "h1{font-size:22px;margin:0 0 4px}h2{font-size:17px;margin:26px 0 6px}p.what{margin:0 0 14px;color:#555}"
    "svg text{font:11px sans-serif;fill:#333}svg .axis{fill:#777}svg line.grid{stroke:#e4e4e4}"
    "table{border-collapse:collapse;margin:8px 0}th,td{border-bottom:1px solid #ddd;padding:3px 10px;text-align:left}"
    "td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}"
    ".figures{display:flex;gap:18px;flex-wrap:wrap}.figure{border:1px solid #ddd;padding:10px 14px;min-width:120px}"
    ".figure b{display:block;font-size:24px}.small{display:flex;flex-wrap:wrap;gap:10px}"
    ".chart{border:1px solid #eee;padding:4px}.chart p{margin:0 0 2px;font-size:12px}"
    ".below133{color:#a86a00;font-weight:bold}.below100{color:#b00020;font-weight:bold}"
    "tr.drifting td{background:#fde8ea}.legend i{display:inline-block;width:12px;height:12px;margin:0 5px 0 14px;"
    "vertical-align:-1px}";

std::string Num(double value, const char* format = "%.4g")
{
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
std::string Px(double value) { return Num(value, "%.1f"); }
// A ratio that is missing shows as "-", so that it can't be mistaken for 0 %.
std::string Percent(std::optional<double> ratio)
{
    return ratio ? Num(*ratio * 100.0, "%.1f") + " %" : std::string("-");
}
std::string Optional(std::optional<double> value, const char* format = "%.4g")
{
    return value ? Num(*value, format) : std::string("-");
}

// "2027-01-04 13:00" of an hour's start.
std::string HourText(std::int64_t hourUs)
{
    const auto when = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(hourUs)));
    std::string text = talvane_common::UtcTimestampText(when);
    // Keeps the date and the hour and minute, and puts a blank in place of the character between
    // them. Callers that label an axis drop the year with substr(5), which leaves "01-04 13:00".
    return text.size() >= 16 ? text.substr(0, 10) + " " + text.substr(11, 5) : text;
}

// The class is chosen by comparing CpkMark's text, so the marks "<1.00" and "<1.33" must be
// spelled here and in BandColour just as CpkMark returns them. Any other mark gets no class.
const char* MarkClass(std::optional<double> cpk)
{
    const std::string mark = CpkMark(cpk);
    return mark == "<1.00" ? "below100" : mark == "<1.33" ? "below133" : "";
}
const char* BandColour(std::optional<double> cpk)
{
    const std::string mark = CpkMark(cpk);
    // Without a Cpk the band is grey. This has to come before the marks are compared, since the
    // last case there is green and would show an unjudged measurement as capable.
    if (!cpk)
        return "#9e9e9e";
    return mark == "<1.00" ? "#e5737f" : mark == "<1.33" ? "#f4b860" : "#7cc58a";
}

// Writes the headline figures and then a sentence with the counts behind both yields. The two
// ratios have different denominators, firstPassHandsets and handsets, so their counts need not add
// up against each other.
void Summary(const Yield& yield, std::string& page)
{
    struct Cell {
        const char* id;
        const char* title;
        std::string value;
    } cells[] = {
        {"first-pass-yield", "first-pass yield", Percent(yield.firstPassYield)},
        {"final-yield", "final yield", Percent(yield.finalYield)},
        {"runs", "runs", std::to_string(yield.runs)},
        {"handsets", "handsets", std::to_string(yield.handsets)},
        {"retests", "retests", std::to_string(yield.retests)},
        {"not-done", "stopped or not done", std::to_string(yield.notDone)},
        {"without-serial", "without a serial", std::to_string(yield.withoutSerial)},
    };
    page += "<div class=\"figures\" id=\"yield\">";
    for (const Cell& cell : cells)
        page += std::string("<div class=\"figure\" id=\"") + cell.id + "\"><b>" + cell.value + "</b>" + cell.title +
                "</div>";
    page += "</div>\n<p class=\"what\">First-pass yield: of the handsets whose first run ever stored lies in the "
            "window, those whose first run passed (" +
            std::to_string(yield.firstPassPassed) + " of " + std::to_string(yield.firstPassHandsets) +
            "). Final yield: those whose last run passed (" + std::to_string(yield.finalPassed) + " of " +
            std::to_string(yield.handsets) + "). Runs stopped or not done, and runs without a serial, are left "
            "out of both.</p>\n";
}

// Adjacent hours drawn together where there are more than the chart holds.
std::vector<HourYield> Buckets(const std::vector<HourYield>& hours)
{
    if (static_cast<int>(hours.size()) <= kMostBars)
        return hours;
    // Rounded up so that the chart's limit holds: 241 hours give 2 to a bucket and 121 bars, 500
    // hours give 3 and 167 bars.
    const std::size_t each = (hours.size() + kMostBars - 1) / kMostBars;
    std::vector<HourYield> buckets;
    for (std::size_t i = 0; i < hours.size(); i += each) {
        // The bucket keeps the time of its first hour, which then labels the whole bar. Hours are
        // grouped by their place in the list, not by the clock. Counts are summed rather than
        // ratios averaged, so a busy hour weighs more than a quiet one.
        HourYield bucket = hours[i];
        for (std::size_t j = i + 1; j < std::min(hours.size(), i + each); ++j) {
            bucket.runs += hours[j].runs;
            bucket.passed += hours[j].passed;
            bucket.firstRuns += hours[j].firstRuns;
            bucket.firstPassed += hours[j].firstPassed;
        }
        buckets.push_back(bucket);
    }
    return buckets;
}

void YieldByHour(const Yield& yield, std::string& page)
{
    page += "<h2>Yield by hour</h2>\n";
    const std::vector<HourYield> hours = Buckets(yield.byHour);
    // Returning here also keeps the step below from being divided by zero hours.
    if (hours.empty()) {
        page += "<p class=\"what\">No counted run in the window.</p>\n";
        return;
    }
    const double width = 1100, height = 220, left = 44, bottom = 30, top = 10;
    const double plotHeight = height - bottom - top;
    const double step = (width - left) / static_cast<double>(hours.size());
    // The axis from a tenth below the worst hour (at most 90 %) to 100 %, so
    // that a line at 97 % shows its dips.
    double worst = 1.0;
    for (const HourYield& hour : hours) {
        if (hour.runs > 0)
            worst = std::min(worst, static_cast<double>(hour.passed) / static_cast<double>(hour.runs));
        if (hour.firstRuns > 0)
            worst = std::min(worst, static_cast<double>(hour.firstPassed) / static_cast<double>(hour.firstRuns));
    }
    // A worst hour of 72 % gives floor(6.7) * 10 = 60, and one of 97 % gives 90. The upper bound
    // of 90 also keeps 100 - floorPercent above zero, by which y divides.
    const int floorPercent = std::clamp(static_cast<int>(std::floor(worst * 10.0 - 0.5)) * 10, 0, 90);
    auto y = [&](double ratio) {
        // SVG's y grows downward, so 100 % lies at top and the floor at top + plotHeight. A ratio
        // below the floor is drawn on the base line instead of beneath the plot.
        const double shown = std::max(0.0, (ratio * 100.0 - floorPercent) / (100.0 - floorPercent));
        return top + plotHeight * (1.0 - shown);
    };
    page += "<svg id=\"yield-by-hour\" width=\"" + Px(width) + "\" height=\"" + Px(height) +
            "\" role=\"img\" aria-label=\"yield by hour\">";
    // The grid widens as the axis covers more: a floor of 90 gives lines at 90, 95 and 100, a
    // floor of 60 gives one every 10 percent.
    const int gridStep = floorPercent >= 80 ? 5 : floorPercent >= 50 ? 10 : 20;
    for (int percent = floorPercent; percent <= 100; percent += gridStep) {
        const double at = y(percent / 100.0);
        page += "<line class=\"grid\" x1=\"" + Px(left) + "\" x2=\"" + Px(width) + "\" y1=\"" + Px(at) + "\" y2=\"" +
                Px(at) + "\"/><text class=\"axis\" x=\"" + Px(left - 4) + "\" y=\"" + Px(at + 4) +
                "\" text-anchor=\"end\">" + std::to_string(percent) + "%</text>";
    }
    // About eight labels however many bars there are: 240 bars are labelled every 30th. The lower
    // bound of 1 keeps the modulo below from dividing by zero when there are fewer than eight.
    const std::size_t labelEvery = std::max<std::size_t>(1, hours.size() / 8);
    for (std::size_t i = 0; i < hours.size(); ++i) {
        const HourYield& hour = hours[i];
        // An hour without runs gets ratio 0, which y puts on the base line, so its bar has no
        // height.
        const double ratio = hour.runs ? static_cast<double>(hour.passed) / static_cast<double>(hour.runs) : 0.0;
        const double x = left + step * static_cast<double>(i);
        const double barHeight = top + plotHeight - y(ratio);
        page += "<rect class=\"hour\" data-hour=\"" + HourText(hour.hourUs) + "\" data-runs=\"" +
                std::to_string(hour.runs) + "\" data-passed=\"" + std::to_string(hour.passed) + "\" x=\"" +
                Px(x + step * 0.1) + "\" y=\"" + Px(top + plotHeight - barHeight) + "\" width=\"" +
                Px(std::max(0.5, step * 0.8)) + "\" height=\"" + Px(barHeight) + "\" fill=\"#8fb4d9\"><title>" +
                HourText(hour.hourUs) + ": " + std::to_string(hour.passed) + " of " + std::to_string(hour.runs) +
                " runs passed</title></rect>";
        // Without a first run there is no ratio to draw. The hour then has no dot, rather than one
        // at the bottom that would read as all failed.
        if (hour.firstRuns > 0) {
            const double first = static_cast<double>(hour.firstPassed) / static_cast<double>(hour.firstRuns);
            page += "<circle cx=\"" + Px(x + step * 0.5) + "\" cy=\"" + Px(y(first)) +
                    "\" r=\"3\" fill=\"#1f4e79\"><title>first pass " + std::to_string(hour.firstPassed) + " of " +
                    std::to_string(hour.firstRuns) + "</title></circle>";
        }
        if (i % labelEvery == 0)
            page += "<text class=\"axis\" x=\"" + Px(x) + "\" y=\"" + Px(height - 10) + "\">" +
                    HourText(hour.hourUs).substr(5) + "</text>";
    }
    page += "</svg>\n<p class=\"legend\"><i style=\"background:#8fb4d9\"></i>runs that passed"
            "<i style=\"background:#1f4e79;border-radius:6px\"></i>first runs that passed (UTC hours)</p>\n";
}

// The id and heading go into the page as they are, so they must be plain literals. The row's own
// text comes from the results and is escaped.
void ParetoTable(const char* id, const char* heading, const std::vector<ParetoRow>& rows, std::string& page)
{
    page += std::string("<table id=\"") + id + "\"><thead><tr><th>" + heading +
            "</th><th class=\"n\">count</th><th class=\"n\">share</th><th class=\"n\">cumulative</th><th></th>"
            "</tr></thead><tbody>";
    // The first row sets the scale of the bars, so the rows must come with the largest count
    // first. With 40 in front, a row of 10 gets 75 of the 300 pixels, and a larger count further
    // down would run past its box.
    const std::int64_t most = rows.empty() ? 1 : rows.front().count;
    for (std::size_t i = 0; i < rows.size() && i < kMostPareto; ++i) {
        const ParetoRow& row = rows[i];
        page += "<tr><td>" + Escaped(row.what) + "</td><td class=\"n\">" + std::to_string(row.count) +
                "</td><td class=\"n\">" + Percent(row.share) + "</td><td class=\"n\">" + Percent(row.cumulative) +
                "</td><td><svg width=\"300\" height=\"12\"><rect width=\"" +
                Px(300.0 * static_cast<double>(row.count) / static_cast<double>(most)) +
                "\" height=\"12\" fill=\"#d98f8f\"/></svg></td></tr>";
    }
    if (rows.size() > kMostPareto)
        page += "<tr><td colspan=\"5\">and " + std::to_string(rows.size() - kMostPareto) + " more</td></tr>";
    if (rows.empty())
        page += "<tr><td colspan=\"5\">none</td></tr>";
    page += "</tbody></table>\n";
}

// Draws one measurement's values in kBins bins of equal width, over the band of mean +- 3 s and
// under the limit lines. Bars, band and limits use the same range from lo to hi, so they can be
// compared by eye.
void Histogram(const CpkRow& row, std::string& page)
{
    double lo = row.mean, hi = row.mean;
    for (double value : row.values) {
        lo = std::min(lo, value);
        hi = std::max(hi, value);
    }
    // The limits widen the range, so that their lines stay inside the chart even when the values
    // lie far from them.
    if (row.low)
        lo = std::min(lo, *row.low);
    if (row.high)
        hi = std::max(hi, *row.high);
    // Five percent on each side keeps the outermost values and limits off the edge. Where
    // everything is one number, such as 3.0 without limits, the margin is 1 and the range 2.0 to
    // 4.0, so that the divisions by hi - lo below hold.
    const double margin = hi > lo ? (hi - lo) * 0.05 : std::max(1.0, std::fabs(lo) * 0.05);
    lo -= margin;
    hi += margin;
    std::vector<std::int64_t> bins(kBins, 0);
    for (double value : row.values) {
        // With values from 0 to 100 the range is -5 to 105, so 50 falls in bin 55 / 110 * 40 = 20.
        // The clamp keeps the index within the vector should rounding reach an end.
        const int bin = static_cast<int>((value - lo) / (hi - lo) * kBins);
        ++bins[static_cast<std::size_t>(std::clamp(bin, 0, kBins - 1))];
    }
    // At least 1, so that a row without values doesn't divide by zero.
    const std::int64_t most = std::max<std::int64_t>(1, *std::max_element(bins.begin(), bins.end()));
    // The plot is 116 pixels high, which leaves two lines of text under it: the limits' names at
    // 130 and the ends of the range at 146.
    const double plotWidth = kSmallWidth - 8, plotHeight = kSmallHeight - kPad;
    auto x = [&](double value) { return 4 + plotWidth * (value - lo) / (hi - lo); };

    const std::string set = row.limitSet.empty() ? std::string("limits not from a file")
                                                 : row.limitSet + " " + row.limitSetVersion;
    page += "<div class=\"chart histogram\" data-measurement=\"" + Escaped(row.measurement) + "\" data-cpk=\"" +
            Optional(row.capability.cpk, "%.6g") + "\"><p><b>" + Escaped(row.measurement) + "</b> (" +
            Escaped(row.unit) + ", " + Escaped(set) + ")<br>n " + std::to_string(row.n) + ", mean " +
            Num(row.mean) + ", s " + Optional(row.stdDev) + ", Cp " + Optional(row.capability.cp, "%.2f") +
            ", <span class=\"" + MarkClass(row.capability.cpk) + "\">Cpk " +
            Optional(row.capability.cpk, "%.2f") + "</span></p><svg width=\"" + Px(kSmallWidth) + "\" height=\"" +
            Px(kSmallHeight) + "\">";
    if (row.stdDev) {
        // The band is cut at the chart's ends, since a wide spread can reach beyond lo and hi. It
        // is at least one pixel wide, so a deviation of 0 still shows.
        const double from = x(std::max(lo, row.mean - 3 * *row.stdDev));
        const double to = x(std::min(hi, row.mean + 3 * *row.stdDev));
        page += "<rect class=\"band\" x=\"" + Px(from) + "\" y=\"2\" width=\"" + Px(std::max(1.0, to - from)) +
                "\" height=\"" + Px(plotHeight) + "\" fill=\"" + BandColour(row.capability.cpk) +
                "\" opacity=\"0.35\"><title>mean +- 3 s</title></rect>";
    }
    const double binWidth = plotWidth / kBins;
    for (int i = 0; i < kBins; ++i) {
        if (bins[static_cast<std::size_t>(i)] == 0)
            continue;
        const double h = plotHeight * static_cast<double>(bins[static_cast<std::size_t>(i)]) /
                         static_cast<double>(most);
        // The offset of 4 is the same as in x, so a bar stands where x would put its values.
        page += "<rect x=\"" + Px(4 + binWidth * i) + "\" y=\"" + Px(2 + plotHeight - h) + "\" width=\"" +
                Px(binWidth - 0.5) + "\" height=\"" + Px(h) + "\" fill=\"#4a78a8\"/>";
    }
    // A limit that is not set draws nothing, so one-sided limits work. std::pair turns both names
    // into const char*, which gives the two pairs the one type that the braced list needs.
    for (const auto& [limit, name] : {std::pair{row.low, "low"}, std::pair{row.high, "high"}}) {
        if (!limit)
            continue;
        page += "<line class=\"limit\" x1=\"" + Px(x(*limit)) + "\" x2=\"" + Px(x(*limit)) +
                "\" y1=\"0\" y2=\"" + Px(plotHeight + 2) + "\" stroke=\"#c62828\" stroke-width=\"2\"/>" +
                "<text x=\"" + Px(x(*limit)) + "\" y=\"" + Px(plotHeight + 14) + "\" text-anchor=\"middle\">" +
                name + " " + Num(*limit) + "</text>";
    }
    page += "<text class=\"axis\" x=\"4\" y=\"" + Px(kSmallHeight - 4) + "\">" + Num(lo) +
            "</text><text class=\"axis\" x=\"" + Px(kSmallWidth - 4) + "\" y=\"" + Px(kSmallHeight - 4) +
            "\" text-anchor=\"end\">" + Num(hi) + "</text></svg></div>\n";
}

// An hour's means in buckets of adjacent hours where there are many.
std::vector<HourMean> MeanBuckets(const std::vector<HourMean>& hours, std::int64_t from, std::int64_t each)
{
    // An hour's count is passed along with its mean, so that Merge has both to combine. No spread
    // is filled in, and only n and mean are read back. The map returns the buckets in order of
    // time, and a stretch without hours gives no point.
    std::map<std::int64_t, Moments> buckets;
    for (const HourMean& hour : hours) {
        // With each at 3 hours, the hours 0, 1 and 2 after from share bucket 0, and hour 3 begins
        // bucket 1. The division rounds toward zero, so from must not be later than the first
        // hour.
        Moments& bucket = buckets[(hour.hourUs - from) / each];
        Moments part;
        part.n = hour.n;
        part.mean = hour.mean;
        bucket.Merge(part);
    }
    std::vector<HourMean> out;
    for (const auto& [index, moments] : buckets)
        out.push_back({from + index * each, moments.n, moments.mean});
    return out;
}

// Draws one measurement's hourly means, a line for each station and one for the whole line. The
// rows must all belong to that measurement, and the line's hours must be in order of time, because
// its first and last entries set the time axis.
void DriftChart(const std::string& measurement, const std::vector<const DriftRow*>& rows,
                const std::vector<HourMean>& line, std::string& page)
{
    if (line.empty())
        return;
    const std::int64_t from = line.front().hourUs, to = line.back().hourUs;
    const std::int64_t hours = (to - from) / kHourUs + 1;
    // Rounded up: 60 hours keep buckets of one hour, 61 get buckets of two and so 31 points. The
    // stations use the same from and each, so their points fall at the same times as the line's.
    const std::int64_t each = kHourUs * std::max<std::int64_t>(1, (hours + 59) / 60);  // at most 60 points a line
    const std::vector<HourMean> lineBuckets = MeanBuckets(line, from, each);
    std::vector<std::vector<HourMean>> stationBuckets;
    // The scale is taken from the buckets, which are what is drawn, and not from the single hours,
    // whose extremes may be wider.
    double lo = lineBuckets.front().mean, hi = lo;
    for (const HourMean& point : lineBuckets) {
        lo = std::min(lo, point.mean);
        hi = std::max(hi, point.mean);
    }
    for (const DriftRow* row : rows) {
        // Pushed in the order of rows, since the drawing loops below use one index for both.
        stationBuckets.push_back(MeanBuckets(row->byHour, from, each));
        for (const HourMean& point : stationBuckets.back()) {
            lo = std::min(lo, point.mean);
            hi = std::max(hi, point.mean);
        }
    }
    // A flat chart, or one with a single point, gets a range of 1 around its value (3.2 gives 2.7
    // to 3.7), so that y doesn't divide by zero and the line runs through the middle.
    if (hi <= lo) {
        hi += 0.5;
        lo -= 0.5;
    }
    const double plotWidth = kSmallWidth - 60, plotHeight = kSmallHeight - 24;
    // With only one hour, to equals from. The span is then 1, and the point lies at the left edge.
    const double span = static_cast<double>(std::max<std::int64_t>(1, to - from));
    auto x = [&](std::int64_t hourUs) { return 52 + plotWidth * static_cast<double>(hourUs - from) / span; };
    auto y = [&](double mean) { return 6 + plotHeight * (1.0 - (mean - lo) / (hi - lo)); };
    auto polyline = [&](const std::vector<HourMean>& points, const char* attributes) {
        std::string text = "<polyline fill=\"none\" " + std::string(attributes) + " points=\"";
        for (const HourMean& point : points)
            text += Px(x(point.hourUs)) + "," + Px(y(point.mean)) + " ";
        return text + "\"/>";
    };
    // The stations are escaped as they are collected, so the list goes into the markup below
    // without a second pass, which would show the entities as text.
    std::string named;
    for (const DriftRow* row : rows)
        if (row->drifting)
            named += (named.empty() ? "" : ", ") + Escaped(row->station);
    page += "<div class=\"chart drift\" data-measurement=\"" + Escaped(measurement) + "\"><p><b>" +
            Escaped(measurement) + "</b>" + (rows.empty() ? "" : " (" + Escaped(rows.front()->unit) + ")") +
            (named.empty() ? "" : " <span class=\"below100\">drifting: " + named + "</span>") + "</p><svg width=\"" +
            Px(kSmallWidth) + "\" height=\"" + Px(kSmallHeight) + "\">";
    page += "<text class=\"axis\" x=\"48\" y=\"12\" text-anchor=\"end\">" + Num(hi) +
            "</text><text class=\"axis\" x=\"48\" y=\"" + Px(plotHeight + 6) + "\" text-anchor=\"end\">" + Num(lo) +
            "</text><text class=\"axis\" x=\"52\" y=\"" + Px(kSmallHeight - 4) + "\">" + HourText(from).substr(5) +
            "</text><text class=\"axis\" x=\"" + Px(kSmallWidth - 8) + "\" y=\"" + Px(kSmallHeight - 4) +
            "\" text-anchor=\"end\">" + HourText(to).substr(5) + "</text>";
    // SVG paints later shapes over earlier ones, so the order matters: the grey stations first,
    // then the line's mean, then the drifting stations on top where they can't be hidden.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i]->drifting)
            page += polyline(stationBuckets[i], "stroke=\"#b8c4d0\" stroke-width=\"1\"");
    page += polyline(lineBuckets, "class=\"line-mean\" stroke=\"#222\" stroke-width=\"2.5\"");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i]->drifting)
            continue;
        page += "<g class=\"drifting\" data-station=\"" + Escaped(rows[i]->station) + "\">" +
                polyline(stationBuckets[i], "stroke=\"#c62828\" stroke-width=\"2\"");
        // The name is written at the station's last point and ends there, so that it extends to
        // the left into the chart. A station without points has no last one to read.
        if (!stationBuckets[i].empty()) {
            const HourMean& end = stationBuckets[i].back();
            page += "<text x=\"" + Px(x(end.hourUs) - 2) + "\" y=\"" + Px(y(end.mean) - 4) +
                    "\" text-anchor=\"end\" fill=\"#c62828\">" + Escaped(rows[i]->station) + "</text>";
        }
        page += "</g>";
    }
    page += "</svg></div>\n";
}

// Writes the table of drifting stations and then the small charts. The table is cut at kMostPareto
// rows, but the charts are not, so their number grows with the measurements.
void DriftSection(const Drift& drift, std::string& page)
{
    page += "<h2>Drift: each station's mean by hour beside the line's</h2>\n<p class=\"what\">Stations are named "
            "one at a time: the one whose mean differs most from the stations not yet named, where by more than 4 "
            "of their combined standard errors (|z| &gt; 4, at least 10 values). Black: the line; red: a drifting "
            "station; grey: the others.</p>\n"
            "<table id=\"drift\"><thead><tr><th>measurement</th><th>station</th><th class=\"n\">n</th>"
            "<th class=\"n\">mean</th><th class=\"n\">others' mean</th><th class=\"n\">z</th></tr></thead><tbody>";
    // The named stations, the largest |z| first, at most kMostPareto of them.
    std::vector<const DriftRow*> named;
    for (const DriftRow& row : drift.rows)
        if (row.drifting)
            named.push_back(&row);
    // Ordered by size whatever the sign, so z = -6 comes before z = 5. z is read without a test
    // here, so a row marked as drifting must have one. Equal values keep the order of drift.rows.
    std::stable_sort(named.begin(), named.end(),
                     [](const DriftRow* a, const DriftRow* b) { return std::fabs(*a->z) > std::fabs(*b->z); });
    for (std::size_t i = 0; i < named.size() && i < kMostPareto; ++i) {
        const DriftRow& row = *named[i];
        page += "<tr class=\"drifting\" data-station=\"" + Escaped(row.station) + "\" data-measurement=\"" +
                Escaped(row.measurement) + "\"><td>" + Escaped(row.measurement) + "</td><td>" +
                Escaped(row.station) + "</td><td class=\"n\">" + std::to_string(row.atStation.n) +
                "</td><td class=\"n\">" + Num(row.atStation.mean) + " " + Escaped(row.unit) +
                "</td><td class=\"n\">" + Num(row.others.mean) + "</td><td class=\"n\">" +
                Optional(row.z, "%.1f") + "</td></tr>";
    }
    if (named.size() > kMostPareto)
        page += "<tr><td colspan=\"6\">and " + std::to_string(named.size() - kMostPareto) +
                " more (talvane results drift lists them all)</td></tr>";
    if (named.empty())
        page += "<tr><td colspan=\"6\">no station drifts</td></tr>";
    page += "</tbody></table>\n<div class=\"small\">";
    // The pointers go into drift.rows, which must stay unchanged while they are used. The map
    // sorts the measurements by name, and the two passes below keep that order within each group.
    std::map<std::string, std::vector<const DriftRow*>> byMeasurement;
    std::set<std::string> drifting;
    for (const DriftRow& row : drift.rows) {
        byMeasurement[row.measurement].push_back(&row);
        if (row.drifting)
            drifting.insert(row.measurement);
    }
    // The measurements with a drifting station first.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [measurement, rows] : byMeasurement)
            if ((drifting.count(measurement) != 0) == (pass == 0)) {
                // A measurement without an hourly line gets no chart, since DriftChart takes its
                // time axis and buckets from that line.
                const auto line = drift.lineByHour.find(measurement);
                if (line != drift.lineByHour.end())
                    DriftChart(measurement, rows, line->second, page);
            }
    page += "</div>\n";
}

}  // namespace

// Builds the page by passing one string through the sections, each of which appends its part and
// closes the tags it opened, so the order of the calls is the order on the page. The policy in the
// head blocks scripts and everything loaded from elsewhere, so anything added must be inline
// markup or style.
std::string LinePage(const LineView& view)
{
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
        "<title>" + Escaped(view.title) + "</title><style>" + kStyle + "</style></head><body>\n<h1>" +
        Escaped(view.title) + "</h1><p class=\"what\">" + Escaped(view.subtitle) + "</p>\n";
    Summary(view.yield, page);
    YieldByHour(view.yield, page);
    page += "<h2>Failures</h2>\n";
    ParetoTable("pareto", "failing measurement", view.failures.measurements, page);
    ParetoTable("errors", "error of an entry that did not measure", view.failures.errors, page);
    DriftSection(view.drift, page);
    page += "<h2>Measurements: histogram, limits (red) and mean &#177; 3 s (green: Cpk 1.33 or more, amber: below "
            "1.33, red: below 1.00)</h2>\n<div class=\"small\" id=\"histograms\">";
    // The least capable first: where a test engineer looks.
    std::vector<const CpkRow*> rows;
    // Pointers are sorted instead of the rows, so that the value lists aren't copied. They stay
    // valid because the view isn't changed here.
    for (const CpkRow& row : view.cpk)
        rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(), [](const CpkRow* a, const CpkRow* b) {
        // A row without a Cpk counts as 1e300 and so comes last: 0.8, 1.5, then none. Using a
        // number for the missing case keeps the comparison a consistent order, and the stable sort
        // leaves equal rows as they came.
        const double ka = a->capability.cpk.value_or(1e300), kb = b->capability.cpk.value_or(1e300);
        return ka < kb;
    });
    for (const CpkRow* row : rows)
        Histogram(*row, page);
    page += "</div>\n";
    page += "</body></html>\n";
    return page;
}

}  // namespace talvane_cli
