// The demo's conformance limits and its results: the nominal power and the
// tolerance of each power control level, the carriers that frequency limits in
// ppm scale with (the demo's own table, held to the library's channel rule),
// and the verdicts, table and JSON a run reports.

#include <Limits.h>
#include <Results.h>

#include <gpib/ChannelRule.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using talvane_cli::Band;

TEST(DemoLimits, PowerControlLevelsGiveTheirNominalPowerAndTolerance)
{
    const struct {
        Band band;
        int level;
        bool psk8;
        double nominal;
        double tolerance;
    } kCases[] = {
        {Band::Gsm900, 5, false, 33.0, 2.0},  {Band::Gsm900, 6, false, 31.0, 3.0},  {Band::Gsm900, 15, false, 13.0, 3.0},
        {Band::Gsm900, 16, false, 11.0, 5.0}, {Band::Gsm900, 19, false, 5.0, 5.0},  {Band::Dcs1800, 0, false, 30.0, 2.0},
        {Band::Dcs1800, 8, false, 14.0, 3.0}, {Band::Dcs1800, 9, false, 12.0, 4.0}, {Band::Dcs1800, 15, false, 0.0, 5.0},
        {Band::Pcs1900, 3, false, 24.0, 3.0}, {Band::Gsm850, 5, false, 33.0, 2.0},  {Band::Gsm850, 16, false, 11.0, 5.0},
        // 8-PSK, power class E2: the level is capped at 27 dBm (26 dBm in the high bands).
        {Band::Gsm900, 5, true, 27.0, 3.0},   {Band::Gsm900, 8, true, 27.0, 3.0},   {Band::Gsm900, 10, true, 23.0, 3.0},
        {Band::Pcs1900, 1, true, 26.0, 3.0},  {Band::Pcs1900, 3, true, 24.0, 3.0},  {Band::Gsm850, 5, true, 27.0, 3.0},
        // Beyond a band's levels the handset stays at its first or last one, with that one's tolerance.
        {Band::Gsm900, 2, false, 33.0, 2.0},  {Band::Gsm900, 31, false, 5.0, 5.0},  {Band::Dcs1800, 29, false, 0.0, 5.0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(talvane_cli::BandName(c.band)) + " PCL " + std::to_string(c.level) +
                     (c.psk8 ? " 8-PSK" : ""));
        const talvane_cli::PowerLimit limit = talvane_cli::PowerLimitOf(c.band, c.level, c.psk8);
        EXPECT_DOUBLE_EQ(limit.nominal, c.nominal);
        EXPECT_DOUBLE_EQ(limit.tolerance, c.tolerance);
        EXPECT_NE(limit.source.find("3GPP TS 45.005"), std::string::npos);
    }
}

TEST(DemoLimits, FrequencyLimitsScaleWithTheUplinkCarrier)
{
    EXPECT_NEAR(talvane_cli::UplinkMHz(Band::Gsm900, 62), 902.4, 1e-9);
    EXPECT_NEAR(talvane_cli::UplinkMHz(Band::Dcs1800, 512), 1710.2, 1e-9);
    EXPECT_NEAR(talvane_cli::UplinkMHz(Band::Pcs1900, 661), 1880.0, 1e-9);
    EXPECT_TRUE(std::isnan(talvane_cli::UplinkMHz(Band::Pcs1900, 811)));  // past the band: no limit passes
    const talvane_cli::Limit& ppm = talvane_cli::LimitOf(talvane_cli::LimitId::FrequencyErrorPpm);
    EXPECT_EQ(ppm.low, -0.1);
    EXPECT_EQ(ppm.high, 0.1);
}

TEST(DemoLimits, UplinkCarriersAreTheChannelNumbersOfEachBand)
{
    const struct {
        Band band;
        int channel;
        double mhz;  // NaN: the band has no such channel
    } kCases[] = {
        {Band::Gsm850, 128, 824.2},   {Band::Gsm850, 190, 836.6},   {Band::Gsm850, 251, 848.8},
        {Band::Gsm850, 127, NAN},     {Band::Gsm850, 252, NAN},     {Band::Gsm900, 0, 890.0},
        {Band::Gsm900, 1, 890.2},     {Band::Gsm900, 124, 914.8},   {Band::Gsm900, 125, NAN},
        {Band::Gsm900, 974, NAN},     {Band::Gsm900, 975, 880.2},   {Band::Gsm900, 1023, 889.8},
        {Band::Gsm900, 1024, NAN},    {Band::Dcs1800, 511, NAN},    {Band::Dcs1800, 698, 1747.4},
        {Band::Dcs1800, 885, 1784.8}, {Band::Dcs1800, 886, NAN},    {Band::Pcs1900, 512, 1850.2},
        {Band::Pcs1900, 810, 1909.8}, {Band::Gsm900, -1, NAN},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(talvane_cli::BandName(c.band)) + " channel " + std::to_string(c.channel));
        const double mhz = talvane_cli::UplinkMHz(c.band, c.channel);
        if (std::isnan(c.mhz))
            EXPECT_TRUE(std::isnan(mhz)) << mhz;
        else
            EXPECT_NEAR(mhz, c.mhz, 1e-9);
    }
}

// The demo's table and the library's channel rule are written apart; on every
// channel of each band, and on either side of it, they give the same carrier
// to the kHz, or both no carrier.
TEST(DemoLimits, UplinkCarriersAgreeWithTheLibrarysChannelRule)
{
    const struct {
        Band band;
        unsigned int code;  // the library's band code
    } kBands[] = {{Band::Gsm900, 0}, {Band::Dcs1800, 1}, {Band::Gsm850, 2}, {Band::Pcs1900, 3}};
    for (const auto& b : kBands) {
        for (int channel = -2; channel <= 1100; ++channel) {
            SCOPED_TRACE(std::string(talvane_cli::BandName(b.band)) + " channel " + std::to_string(channel));
            double library = 0.0;
            const bool known = talvane::ChannelFrequencyMhz(b.code, channel, 0, 0, 0, 0.0, library);
            const double demo = talvane_cli::UplinkMHz(b.band, channel);
            ASSERT_EQ(known, !std::isnan(demo));
            if (known) {
                ASSERT_EQ(std::round(library * 1000.0), std::round(demo * 1000.0));
            }
        }
    }
}

TEST(DemoLimits, EveryLimitNamesItsSource)
{
    for (int id = 0; id <= static_cast<int>(talvane_cli::LimitId::EgprsFrequencyErrorPpm); ++id) {
        const talvane_cli::Limit& limit = talvane_cli::LimitOf(static_cast<talvane_cli::LimitId>(id));
        SCOPED_TRACE("limit " + std::to_string(id));
        EXPECT_EQ(std::string(limit.source).rfind("3GPP TS 45.00", 0), 0u);
        EXPECT_LE(limit.low, limit.high);
    }
}

talvane_cli::Result Measured(const char* key, double value, double low, double high, talvane_cli::Result::State state)
{
    talvane_cli::Result r;
    r.step = "Step";
    r.key = key;
    r.name = key;
    r.unit = "dB";
    r.hasValue = true;
    r.value = value;
    r.low = low;
    r.high = high;
    r.state = state;
    return r;
}

TEST(DemoResults, SummaryCountsEveryResultThatDidNotPassAsFailed)
{
    using State = talvane_cli::Result::State;
    const double none = std::numeric_limits<double>::infinity();
    const std::vector<talvane_cli::Result> results = {
        Measured("a", 1.0, -none, 5.0, State::Pass), Measured("b", 7.0, -none, 5.0, State::Fail),
        Measured("c", 0.0, 30.0, none, State::NoResult), Measured("d", 0.0, -1.0, 1.0, State::NotRun)};
    const talvane_cli::RunSummary summary = talvane_cli::Summarise(results);
    EXPECT_EQ(summary.passed, 1);
    EXPECT_EQ(summary.failed, 3);
    EXPECT_EQ(talvane_cli::FormatSummary(summary, 1500), "FAIL: 1 of 4 passed, 3 failed (1.5 s on the tester)\n");

    const std::string table = talvane_cli::FormatTable(results);
    EXPECT_NE(table.find("<= 5.00"), std::string::npos);
    EXPECT_NE(table.find(">= 30.00"), std::string::npos);
    EXPECT_NE(table.find("-1.00 .. 1.00"), std::string::npos);
    EXPECT_NE(table.find("FAIL (not run)"), std::string::npos);

    const nlohmann::json json = talvane_cli::ResultsJson(results);
    ASSERT_EQ(json.size(), 4u);
    EXPECT_EQ(json[0]["value"], 1.0);
    EXPECT_TRUE(json[0]["limits"]["low"].is_null());  // no lower limit
    EXPECT_EQ(json[1]["result"], "fail");
    EXPECT_EQ(json[1]["value"], 7.0);                 // a failed value is kept
    EXPECT_TRUE(json[1]["error"].is_null());
    EXPECT_TRUE(json[2]["value"].is_null());
    EXPECT_EQ(json[2]["result"], "fail");
    EXPECT_EQ(json[2]["error"], "no result");
    EXPECT_EQ(json[3]["result"], "fail");
    EXPECT_EQ(json[3]["error"], "not run");
}

}  // namespace

TEST(DemoResults, TheRecordHoldsValuesAsTheTablePrintsThem)
{
    struct Case {
        double value;
        int digits;
        const char* written;
    };
    const Case cases[] = {
        {static_cast<double>(33.18f), 2, "33.18"},  // a float measurement, not 33.18000030517578
        {-90.24, 2, "-90.24"},
        {5.0, 2, "5.0"},
        {0.005, 2, "0.01"},
        {27.905, 3, "27.905"},
        {1e300, 2, "1e+300"},  // too long for its decimals: as the exponent's form prints it
        {std::numeric_limits<double>::quiet_NaN(), 2, "null"},
        {-std::numeric_limits<double>::infinity(), 2, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(talvane_cli::Rounded(c.value, c.digits).dump(), c.written);
    }
}

TEST(DemoResults, ARecordOfARunNotDoneFailsAndLeavesTheUnknownNull)
{
    talvane_cli::Result check;
    check.key = "connect";
    check.state = talvane_cli::Result::State::Pass;
    check.busMs = 1234;
    talvane_cli::RunFacts run;
    run.station = "127.0.0.1:5025";
    run.clock = "wall";
    const nlohmann::json record = talvane_cli::RecordJson(run, {check});
    EXPECT_EQ(record["schema"], 1);
    EXPECT_EQ(record["result"], "fail");  // the tester did not answer: no pass
    EXPECT_TRUE(record["tester"].is_null());
    EXPECT_TRUE(record["tester_s"].is_null());  // off the simulated station's bus clock
    EXPECT_TRUE(record["handset_serial"].is_null());
    EXPECT_EQ(record["results"][0].dump(), "{\"error\":null,\"limit_source\":null,\"limits\":{\"high\":null,"
                                           "\"low\":null},\"name\":\"connect\",\"result\":\"pass\",\"time_s\":1.234,"
                                           "\"unit\":null,\"value\":null}");
}
