// The kinds of time, and lanes that add up their bars as they grow.

#include "Timeline.h"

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

}  // namespace

const KindInfo& InfoOf(Kind kind) { return kKindInfo[static_cast<std::size_t>(kind)]; }

void Lane::Add(Kind kind, long long length, std::string label)
{
    if (length <= 0)
        return;
    // Each bar starts where the last one ended, so a lane has no holes or overlaps and its sums
    // add up to its end less its start.
    m_bars.push_back(Bar{kind, m_end, length, std::move(label)});
    m_end += length;
    m_sums[static_cast<std::size_t>(kind)] += length;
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
