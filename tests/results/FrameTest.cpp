// The frame of talvane results: the filter options every figure takes, read
// from a command line into the store's Filter, and a time that is none
// refused as a usage error.

#include <cli/results/ResultsCommand.h>
#include <results/Time.h>

#include <gtest/gtest.h>

namespace {

using talvane_cli::AddFilterOptions;
using talvane_cli::FilterOptions;

TEST(FilterOptions, GiveTheFilterOfTheCommandLine)
{
    CLI::App app;
    FilterOptions options;
    AddFilterOptions(app, options);
    app.parse("--station-name bench-3 --product GSM900 --since 2026-12-23T08:00:00+01:00 --until 2026-12-24", false);
    const talvane_results::Filter filter = options.ToFilter();
    EXPECT_EQ(filter.stationName, std::optional<std::string>("bench-3"));
    EXPECT_EQ(filter.product, std::optional<std::string>("GSM900"));
    EXPECT_FALSE(filter.limitSetName);
    EXPECT_EQ(filter.sinceUs, talvane_results::ParseIsoTimeUs("2026-12-23T07:00:00Z"));
    EXPECT_EQ(filter.untilUs, talvane_results::ParseIsoTimeUs("2026-12-24T00:00:00Z"));
}

TEST(FilterOptions, TakeEveryRunWhenNoneIsGiven)
{
    CLI::App app;
    FilterOptions options;
    AddFilterOptions(app, options);
    app.parse(std::vector<std::string>{});
    const talvane_results::Filter filter = options.ToFilter();
    EXPECT_FALSE(filter.stationName || filter.product || filter.limitSetName || filter.sinceUs || filter.untilUs);
}

TEST(FilterOptions, RefuseATimeThatIsNone)
{
    for (const char* time : {"yesterday", "2026-02-30", "2026-12-23T19:20:01 CET"}) {
        SCOPED_TRACE(time);
        CLI::App app;
        FilterOptions options;
        AddFilterOptions(app, options);
        EXPECT_THROW(app.parse(std::vector<std::string>{time, "--since"}), CLI::ValidationError);  // reversed, as CLI11 takes a vector
    }
}

}  // namespace
