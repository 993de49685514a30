// The kinds of time, and lanes that add up their bars as they grow and keep
// the longest of them.

#include "Timeline.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace talvane_profile {
namespace {

// The rows stand in the order of Kind's enumerators, since InfoOf indexes the table by the enum's
// value.
const KindInfo kKindInfo[kKinds] = {
    {"settle", "library settles", "#e07b39"},
    {"status-wait", "library status waits", "#c8372d"},
    {"hold", "plan's own holds", "#6a51a3"},
    {"tester", "tester and bus", "#3182bd"},
    {"call", "inside driver calls", "#3182bd"},
    {"gap", "between driver calls", "#e6a23c"},
};

// The longest bars of those given, in the lane's order.
void KeepLongest(std::vector<Bar>& bars)
{
    if (bars.size() <= kMostBarsKept)
        return;
    const auto longer = [](const Bar& a, const Bar& b) {
        return a.length != b.length ? a.length > b.length : a.start < b.start;
    };
    std::nth_element(bars.begin(), bars.begin() + static_cast<std::ptrdiff_t>(kMostBarsKept) - 1, bars.end(), longer);
    bars.resize(kMostBarsKept);
    std::sort(bars.begin(), bars.end(), [](const Bar& a, const Bar& b) { return a.start < b.start; });
}

}  // namespace

std::string Clipped(std::string text)
{
    if (text.size() <= kMostQuotedText)
        return text;
    std::size_t cut = kMostQuotedText - 3;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        --cut;  // not inside a character
    text.resize(cut);
    return text + "...";
}

const KindInfo& InfoOf(Kind kind) { return kKindInfo[static_cast<std::size_t>(kind)]; }

void Lane::Add(Kind kind, long long length, std::string label)
{
    if (length <= 0)
        return;
    m_bars.push_back(Bar{kind, m_end, length, Clipped(std::move(label))});
    m_end += length;
    m_sums[static_cast<std::size_t>(kind)] += length;
    ++m_count;
    // Trimmed only now and then, so that a bar costs no sort of its own.
    if (m_bars.size() >= 2 * kMostBarsKept)
        KeepLongest(m_bars);
}

std::vector<Bar> Lane::Bars() const
{
    std::vector<Bar> bars = m_bars;
    KeepLongest(bars);
    return bars;
}

void Lane::FillTo(long long end, Kind kind, std::string label)
{
    if (end > m_end)
        Add(kind, end - m_end, std::move(label));
}

std::string Seconds(long long micros)
{
    char text[32];
    // The sign is written apart, since a whole part of 0 would lose it: -500000 gives "-0.500".
    // Smaller digits are cut, not rounded.
    std::snprintf(text, sizeof text, "%s%lld.%03lld", micros < 0 ? "-" : "", (micros < 0 ? -micros : micros) / 1000000,
                  ((micros < 0 ? -micros : micros) % 1000000) / 1000);
    return text;
}

}  // namespace talvane_profile
