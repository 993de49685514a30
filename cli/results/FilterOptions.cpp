// The filter options of the line's figures (ResultsCommand.h), in a file of
// their own so that a test links them without the rest of the program.

#include "ResultsCommand.h"

#include <results/Time.h>

namespace talvane_cli {

// Copies over the options that were given. An empty string counts as not given and leaves its
// filter field as the Filter's own default has it.
talvane_results::Filter FilterOptions::ToFilter() const
{
    talvane_results::Filter filter;
    if (!stationName.empty())
        filter.stationName = stationName;
    if (!product.empty())
        filter.product = product;
    if (!limitSet.empty())
        filter.limitSetName = limitSet;
    // The text is parsed again here and a failure is not reported. The isoTime check in
    // AddFilterOptions is what refuses unreadable text, so options filled in some other way need a
    // check of their own.
    if (!since.empty())
        filter.sinceUs = talvane_results::ParseIsoTimeUs(since);
    if (!until.empty())
        filter.untilUs = talvane_results::ParseIsoTimeUs(until);
    return filter;
}

// The options are bound by reference and written while the command line is parsed, so the object
// must outlive the command's parsing.
void AddFilterOptions(CLI::App& command, FilterOptions& options)
{
    const CLI::Validator isoTime(
        [](std::string& value) {
            // CLI11 takes an empty string as accepted and anything else as the error message to
            // show.
            return talvane_results::ParseIsoTimeUs(value)
                       ? std::string()
                       : value + " is not an ISO 8601 time (2026-12-23, 2026-12-23T19:20:01, with Z or +01:00)";
        },
        "ISO 8601");
    command.add_option("--station-name", options.stationName, "only the runs of this bench");
    command.add_option("--product", options.product, "only the runs of this handset model");
    command.add_option("--limit-set", options.limitSet, "only the runs judged by this limit set (its name)");
    command.add_option("--since", options.since, "only the runs that began at or after (ISO 8601; UTC unless a zone is given)")
        ->check(isoTime);
    command.add_option("--until", options.until, "only the runs that began before (ISO 8601; UTC unless a zone is given)")
        ->check(isoTime);
}

}  // namespace talvane_cli
