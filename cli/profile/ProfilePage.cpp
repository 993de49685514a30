// Writing a profile's page. The timeline is a chart of the run's time across
// the window's width (its own coordinates in a viewBox of kPageWidth, drawn
// at the page's width, so that a station's 1 024-px screen shows every step
// and the labels keep a size one reads), one lane per row; bars too narrow to see are drawn together
// as one, in the colour of the kind that holds most of their time. A lane
// draws only the bars it kept, its longest (Timeline.h), over a pale bar of
// its whole span that says how many shorter ones it leaves out, and every
// text is clipped, so that a trace of hours of calls still makes a page of
// bounded size.

#include "ProfilePage.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace talvane_profile {
namespace {

// The viewBox's width, near the page's width on a 1 024-px window, so that
// its 12-px text is drawn near 12 px there and larger on a wider one.
constexpr double kLabelWidth = 280.0;  // the lane names, left of the chart
constexpr double kChartWidth = 700.0;
// 280 + 700 + 20 = 1000 units; the last 20 leave room for the right half of a tick text centred on
// the chart's end.
constexpr double kPageWidth = kLabelWidth + kChartWidth + 20;
constexpr std::size_t kLongestLabel = 40;  // characters of a lane's name in the label column
constexpr double kLaneHeight = 22.0;
constexpr double kBarHeight = 15.0;
constexpr double kAxisHeight = 28.0;
constexpr double kNarrowest = 0.5;  // pixels: narrower bars are drawn together
constexpr int kMostTicks = 12;

const char kStyle[] =
    "body{font:14px/1.4 sans-serif;color:#222;margin:24px;background:#fff}"
    "h1{font-size:20px;margin:0 0 4px}p.what{margin:0 0 16px;color:#555}"
    "svg text{font:12px sans-serif;fill:#222}svg .axis{fill:#777}svg line{stroke:#ddd}"
    ".legend span{display:inline-block;margin-right:18px}"
    ".legend i{display:inline-block;width:12px;height:12px;margin-right:5px;vertical-align:-1px}"
    "table{border-collapse:collapse;margin:18px 0}caption{text-align:left;font-weight:bold;padding:4px 0}"
    "th,td{border-bottom:1px solid #ddd;padding:3px 10px;text-align:left}"
    "td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}tr.total th,tr.total td{font-weight:bold}";

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// A tick spacing of 1, 2 or 5 times a power of ten seconds, so that the axis
// has no more than kMostTicks of them.
long long TickSpacing(long long span)
{
    // Tries 1, 2, 5, 10, 20, 50 ms and so on until the span holds at most 12 steps. A span of 95 s
    // gives 19 steps of 5 s, too many, then 9 of 10 s, which is taken. The tick at zero comes on
    // top of the steps, so a span of 12 s draws 13 lines.
    long long spacing = 1000;  // 1 ms
    for (;;) {
        for (long long factor : {1, 2, 5})
            if (span / (spacing * factor) <= kMostTicks)
                return spacing * factor;
        spacing *= 10;
    }
}

std::string TickText(long long micros)
{
    char text[32];
    // Ticks that are not whole seconds come only from spacings below one second. They are at most
    // 12 steps of 1, 2 or 5 units, so up to 60 units, and three significant digits show them
    // exactly.
    if (micros % 1000000 == 0)
        std::snprintf(text, sizeof text, "%lld s", micros / 1000000);
    else
        std::snprintf(text, sizeof text, "%.3g s", static_cast<double>(micros) / 1e6);
    return text;
}

// Appends to the page string it was given by reference, so that string must outlive it and the
// markup stands in the order of the calls. m_top and the m_narrow fields belong to the lane being
// drawn: LaneRow sets m_top before Rest or Rect reads it, and leaves no narrow bars pending when
// it returns.
class Chart {
public:
    Chart(const Timeline& timeline, std::string& page) : m_page(page)
    {
        m_start = timeline.lanes.empty() ? 0 : timeline.lanes.front().Start();
        long long end = m_start;
        for (const Lane& lane : timeline.lanes)
            end = std::max(end, lane.End());
        // At least 1, as X and Width divide by it and a timeline without lanes, or with lanes of
        // no length, has a span of 0.
        m_span = std::max(1LL, end - m_start);
    }

    double X(long long micros) const
    {
        // With a span of 10 s from 0, a time of 2.5 s stands at 280 + 700 * 0.25 = 455.
        return kLabelWidth + kChartWidth * static_cast<double>(micros - m_start) / static_cast<double>(m_span);
    }
    double Width(long long micros) const { return kChartWidth * static_cast<double>(micros) / static_cast<double>(m_span); }

    void Axis(std::size_t lanes)
    {
        const long long spacing = TickSpacing(m_span);
        const double bottom = kAxisHeight + kLaneHeight * static_cast<double>(lanes);
        for (long long tick = 0; tick <= m_span; tick += spacing) {
            // The line is placed by the time itself but its text counts from the first lane's
            // start, so the axis begins at 0 s whatever clock the lanes use.
            const std::string x = Number(X(m_start + tick));
            m_page += "<line x1=\"" + x + "\" y1=\"" + Number(kAxisHeight - 6) + "\" x2=\"" + x + "\" y2=\"" +
                      Number(bottom) + "\"/>";
            m_page += "<text class=\"axis\" x=\"" + x + "\" y=\"14\" text-anchor=\"middle\">" + TickText(tick) +
                      "</text>";
        }
    }

    void LaneRow(const Lane& lane, std::size_t row)
    {
        const double top = kAxisHeight + kLaneHeight * static_cast<double>(row);
        // Centres the bar in its row: row 2 begins at 28 + 2 * 22 = 72 and its bars at 75.5.
        m_top = top + (kLaneHeight - kBarHeight) / 2;
        m_page += "<g class=\"lane\"><text x=\"" + Number(kLabelWidth - 8) + "\" y=\"" + Number(top + 15) +
                  "\" text-anchor=\"end\">" + Escaped(LaneLabel(lane.Name())) + "</text>";
        const std::vector<Bar> bars = lane.Bars();
        // The pale bar goes in before the others because SVG paints later elements over earlier
        // ones.
        if (lane.BarCount() > bars.size())
            Rest(lane, lane.BarCount() - bars.size());
        for (const Bar& bar : bars) {
            // On a span of 10 s the limit of 0.5 units is about 7.1 ms. Bars below it gather in
            // the m_narrow fields, which relies on the lane giving its bars in order of time.
            if (Width(bar.length) >= kNarrowest) {
                // What has gathered is drawn first, so that a joined bar does not stretch across
                // this wide one.
                FlushNarrow();
                Rect(bar.start, bar.length, bar.kind, bar.label);
                continue;
            }
            if (m_narrowBars == 0)
                m_narrowStart = bar.start;
            ++m_narrowBars;
            m_narrowSums[static_cast<std::size_t>(bar.kind)] += bar.length;
            m_narrowEnd = bar.start + bar.length;
            // The joined width runs from the first bar's start to the last one's end, gaps
            // included. On a span of 10 s a unit is about 14.3 ms, so bars of 5 ms standing end to
            // end are drawn in threes.
            if (Width(m_narrowEnd - m_narrowStart) >= 1.0)
                FlushNarrow();
        }
        // Draws what is left while m_top is still this lane's; otherwise those bars would be drawn
        // in the next row or, after the last lane, not at all.
        FlushNarrow();
        m_page += "</g>\n";
    }

private:
    static std::string LaneLabel(const std::string& name)
    {
        // A longer name keeps its first 37 characters and three dots, 40 in all. It is cut before
        // LaneRow escapes it, so that no entity is cut in half.
        return name.size() <= kLongestLabel ? name : name.substr(0, kLongestLabel - 3) + "...";
    }

    // The lane's span under its bars, for the shorter bars it does not draw.
    void Rest(const Lane& lane, std::size_t left)
    {
        m_page += "<rect class=\"rest\" x=\"" + Number(X(lane.Start())) + "\" y=\"" + Number(m_top) + "\" width=\"" +
                  Number(std::max(Width(lane.End() - lane.Start()), kNarrowest)) + "\" height=\"" + Number(kBarHeight) +
                  "\" fill=\"#eeeeee\"><title>" + std::to_string(left) +
                  " shorter bars not drawn; the sums count them</title></rect>";
    }

    void Rect(long long start, long long length, Kind kind, const std::string& label)
    {
        const KindInfo& info = InfoOf(kind);
        // A bar is drawn at least kNarrowest wide, so that one of almost no length still shows,
        // while its title gives the true length. The label is clipped before it is escaped, to
        // keep entities whole.
        m_page += "<rect class=\"" + std::string(info.key) + "\" x=\"" + Number(X(start)) + "\" y=\"" +
                  Number(m_top) + "\" width=\"" + Number(std::max(Width(length), kNarrowest)) + "\" height=\"" +
                  Number(kBarHeight) + "\" fill=\"" + info.colour + "\"><title>" + Escaped(Clipped(label)) + " (" +
                  Seconds(length) + " s)</title></rect>";
    }

    void FlushNarrow()
    {
        if (m_narrowBars == 0)
            return;
        // The search starts from kind 0 and moves on only for a strictly larger sum, so of equal
        // kinds the one with the lowest value gives the colour.
        std::size_t most = 0;
        std::string label = std::to_string(m_narrowBars) + " short bars:";
        for (std::size_t kind = 0; kind < kKinds; ++kind) {
            if (m_narrowSums[kind] > m_narrowSums[most])
                most = kind;
            if (m_narrowSums[kind] > 0)
                label += std::string(" ") + InfoOf(static_cast<Kind>(kind)).title + " " + Seconds(m_narrowSums[kind]) +
                         " s;";
        }
        // Takes off the last semicolon, or the colon when all the gathered bars have no length and
        // no kind was listed.
        label.pop_back();
        Rect(m_narrowStart, m_narrowEnd - m_narrowStart, static_cast<Kind>(most), label);
        // A count of 0 also makes LaneRow take a new m_narrowStart at the next narrow bar, so the
        // start and end need no reset.
        m_narrowBars = 0;
        m_narrowSums.fill(0);
    }

    std::string& m_page;
    long long m_start = 0;
    long long m_span = 1;
    double m_top = 0;
    std::size_t m_narrowBars = 0;
    long long m_narrowStart = 0;
    long long m_narrowEnd = 0;
    // Indexed by the value of Kind, so kKinds has to be greater than the value of each kind a bar
    // can have.
    std::array<long long, kKinds> m_narrowSums{};
};

std::string TimeCell(long long micros, const char* kind)
{
    // The exact microseconds stay in data-us beside the formatted text, so the figures can be read
    // back without parsing it. The kind is written unescaped and so must be a plain word; callers
    // pass a kind's key, total or measured.
    return "<td class=\"n\" data-kind=\"" + std::string(kind) + "\" data-us=\"" + std::to_string(micros) + "\">" +
           Seconds(micros) + "</td>";
}

// The page's first word: the total and each kind's share of it, what a
// station engineer asks first of a plan.
void SharesTable(const Timeline& timeline, std::string& page)
{
    // The total adds up only the kinds the timeline lists, so a kind left out of timeline.kinds is
    // missing from the shares and from the whole they are taken of.
    std::array<long long, kKinds> sums{};
    long long all = 0;
    for (const Lane& lane : timeline.lanes)
        for (Kind kind : timeline.kinds) {
            sums[static_cast<std::size_t>(kind)] += lane.Sum(kind);
            all += lane.Sum(kind);
        }
    page += "<table id=\"shares\"><caption>" + Escaped(Clipped(timeline.whole)) + ": " + Seconds(all) +
            " s</caption><thead><tr><th></th><th class=\"n\">total</th>";
    for (Kind kind : timeline.kinds)
        page += "<th class=\"n\">" + std::string(InfoOf(kind).title) + "</th>";
    page += "</tr></thead><tbody>\n<tr class=\"seconds\"><th>seconds</th>" + TimeCell(all, "total");
    for (Kind kind : timeline.kinds)
        page += TimeCell(sums[static_cast<std::size_t>(kind)], InfoOf(kind).key);
    page += "</tr>\n<tr class=\"share\"><th>share</th><td class=\"n\">100 %</td>";
    for (Kind kind : timeline.kinds) {
        // The dash stays when nothing was timed, which also avoids dividing by 0. Each share is
        // rounded by itself, so three equal kinds show 33.3 % each and do not add up to 100.
        char share[32] = "-";
        if (all > 0)
            std::snprintf(share, sizeof share, "%.1f %%",
                          100.0 * static_cast<double>(sums[static_cast<std::size_t>(kind)]) / static_cast<double>(all));
        page += "<td class=\"n\" data-kind=\"" + std::string(InfoOf(kind).key) + "\">" + share + "</td>";
    }
    page += "</tr></tbody></table>\n";
}

void SumsTable(const Timeline& timeline, std::string& page)
{
    page += "<table id=\"sums\"><caption>Seconds per " + Escaped(timeline.laneHeading) +
            " and kind</caption><thead><tr><th>" + Escaped(timeline.laneHeading) + "</th>";
    for (Kind kind : timeline.kinds)
        page += "<th class=\"n\">" + std::string(InfoOf(kind).title) + "</th>";
    page += "<th class=\"n\">total</th></tr></thead><tbody>\n";
    // The column sums and the grand total grow while the lanes' rows are written, so the row for
    // all lanes needs no second pass.
    std::array<long long, kKinds> sums{};
    long long all = 0;
    for (const Lane& lane : timeline.lanes) {
        page += "<tr class=\"lane\"><th>" + Escaped(Clipped(lane.Name())) + "</th>";
        long long total = 0;
        for (Kind kind : timeline.kinds) {
            const long long sum = lane.Sum(kind);
            page += TimeCell(sum, InfoOf(kind).key);
            sums[static_cast<std::size_t>(kind)] += sum;
            total += sum;
        }
        all += total;
        page += TimeCell(total, "total") + "</tr>\n";
    }
    page += "<tr class=\"total\"><th>all</th>";
    for (Kind kind : timeline.kinds)
        page += TimeCell(sums[static_cast<std::size_t>(kind)], InfoOf(kind).key);
    page += TimeCell(all, "total") + "</tr>\n<tr class=\"measured\"><th>" + Escaped(Clipped(timeline.measuredBy)) + "</th>";
    // Empty cells under the kinds put the measured time in the total column, right below the
    // lanes' own total, where the two can be compared.
    for (std::size_t i = 0; i < timeline.kinds.size(); ++i)
        page += "<td></td>";
    page += TimeCell(timeline.measured, "measured") + "</tr></tbody></table>\n";
}

void OwnTable(const Table& table, std::string& page)
{
    page += "<table id=\"" + Escaped(Clipped(table.id)) + "\"><caption>" + Escaped(Clipped(table.caption)) +
            "</caption><thead><tr>";
    for (const std::string& header : table.headers)
        page += "<th>" + Escaped(Clipped(header)) + "</th>";
    page += "</tr></thead><tbody>\n";
    // Rows are written with the cells they have and are not filled up, so each should have as many
    // as there are headers.
    for (const std::vector<std::string>& row : table.rows) {
        page += "<tr>";
        for (const std::string& cell : row)
            page += "<td>" + Escaped(Clipped(cell)) + "</td>";
        page += "</tr>\n";
    }
    page += "</tbody></table>\n";
}

}  // namespace

std::string Escaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // One pass over the characters, so the ampersands it puts in are not escaped again. Both kinds
    // of quote are replaced because the result also stands in attributes, such as a table's id.
    // Text must come through here once only: &lt; given to it becomes &amp;lt;.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string ProfilePage(const Timeline& timeline)
{
    // The policy lets the page load nothing and run no script, and allows inline styles, which the
    // style element and the style attributes below need. Anything else added to the page, such as
    // a picture or a script, needs the policy changed too.
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
        "<title>" + Escaped(Clipped(timeline.title)) + "</title><style>" + kStyle + "</style></head><body>\n<h1>" +
        Escaped(Clipped(timeline.title)) + "</h1><p class=\"what\">" + Escaped(Clipped(timeline.subtitle)) + "</p>\n";
    // A timeline that says why it has no times gets that notice and its own tables only, without
    // shares, chart or sums.
    if (!timeline.noTimes.empty()) {
        page += "<p id=\"no-times\"><b>" + Escaped(Clipped(timeline.noTimes)) + "</b></p>\n";
        for (const Table& table : timeline.tables)
            OwnTable(table, page);
        return page + "</body></html>\n";
    }
    SharesTable(timeline, page);
    // Built from the constants Chart places its rows by, so a change there keeps the two in step:
    // three lanes take 28 + 66 + 8 = 102 units.
    const double height = kAxisHeight + kLaneHeight * static_cast<double>(timeline.lanes.size()) + 8;
    page += "<svg id=\"timeline\" viewBox=\"0 0 " + Number(kPageWidth) + " " + Number(height) +
            "\" width=\"100%\" style=\"height:auto\" role=\"img\" aria-label=\"timeline\">\n";
    // The chart writes straight into page, so its calls must stay between the opening and closing
    // svg tags. The axis comes first so that the bars cover its lines.
    Chart chart(timeline, page);
    chart.Axis(timeline.lanes.size());
    for (std::size_t row = 0; row < timeline.lanes.size(); ++row)
        chart.LaneRow(timeline.lanes[row], row);
    page += "</svg>\n<p class=\"legend\">";
    // Colour and title come from InfoOf, as they do for the bars, so the legend cannot differ from
    // the chart.
    for (Kind kind : timeline.kinds)
        page += "<span><i style=\"background:" + std::string(InfoOf(kind).colour) + "\"></i>" + InfoOf(kind).title +
                "</span>";
    page += "</p>\n";
    SumsTable(timeline, page);
    for (const Table& table : timeline.tables)
        OwnTable(table, page);
    page += "</body></html>\n";
    return page;
}

}  // namespace talvane_profile
