#pragma once
// The line's page: one self-contained HTML page a test engineer reads in ten
// seconds. Yield by hour, the failure Pareto, each station's mean by hour
// beside the line's with the drifting stations marked, and a histogram of
// each measurement with its limits and the band of its spread (mean +- 3 s,
// coloured by its Cpk), the least capable first. Inline SVG and CSS only: no script, and nothing fetched
// (its content security policy forbids every fetch), as the profile page.
// Every text from the store is escaped. Long stores are drawn in buckets of
// hours, so that the page keeps its size whatever the store holds.

#include <results/Figures.h>

#include <string>

namespace talvane_cli {

struct LineView {
    std::string title;       // "The line"
    std::string subtitle;    // the store and the window, in words
    talvane_results::Yield yield;
    std::vector<talvane_results::CpkRow> cpk;   // with their values
    talvane_results::Failures failures;
    talvane_results::Drift drift;
};

std::string LinePage(const LineView& view);

}  // namespace talvane_cli
