// The demo's conformance limits and its results: the nominal power and the
// tolerance of each power control level, the carriers that frequency limits in
// ppm scale with (the demo's own table, held to the library's channel rule),
// and the verdicts, table and JSON a run reports.

#include <cli/demo/Carriers.h>
#include <cli/demo/Limits.h>
#include <cli/demo/Results.h>

#include <src/gpib/ChannelRule.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

using talvane_cli::Band;

// The limit file compiled in is the file of the tree, byte for byte, so that
// the SHA-256 a record names is the file's.
TEST(DemoLimits, TheFileCompiledInIsTheTreesByteForByte)
{
    std::ifstream file(TALVANE_DEMO_LIMIT_FILE, std::ios::binary);
    ASSERT_TRUE(file) << TALVANE_DEMO_LIMIT_FILE;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string(talvane_cli::BuiltInLimitText()), bytes);
    EXPECT_EQ(talvane_cli::BuiltInLimits().name, "talvane-demo-gsm900-pcs1900");
    EXPECT_EQ(talvane_cli::BuiltInLimits().limits.size(), 39u);  // every measurement of the plan
}

// The power of each level: nominal power and tolerance under normal
// conditions (3GPP TS 45.005 4.1.1, power class 4 in GSM 900, 8-PSK power
// class E2 capped at 27 dBm), one row each.
TEST(DemoLimits, PowerControlLevelsGiveTheirNominalPowerAndTolerance)
{
    const struct {
        const char* key;
        double nominal;
        double tolerance;
        const char* source;
    } kCases[] = {
        {"tx_power_pcl_5", 33.0, 2.0, "GSM 900 power control level 5"},
        {"tx_power_pcl_6", 31.0, 3.0, "GSM 900 power control level 6"},
        {"tx_power_pcl_15", 13.0, 3.0, "GSM 900 power control level 15"},
        {"tx_power_pcl_16", 11.0, 5.0, "GSM 900 power control level 16"},
        {"tx_power_pcl_19", 5.0, 5.0, "GSM 900 power control level 19"},
        {"power_versus_level", 33.0, 2.0, "GSM 900 power control level 5"},
        {"egprs_power_gsm900", 27.0, 3.0, "GSM 900 power control level 5, 8-PSK power class E2"},
        {"egprs_power_pcs1900", 24.0, 3.0, "PCS 1900 power control level 3"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        const talvane_results::Limit* limit = talvane_cli::BuiltInLimits().Find(c.key);
        ASSERT_NE(limit, nullptr);
        ASSERT_TRUE(limit->low && limit->high);
        EXPECT_DOUBLE_EQ((*limit->low + *limit->high) / 2.0, c.nominal);
        EXPECT_DOUBLE_EQ((*limit->high - *limit->low) / 2.0, c.tolerance);
        EXPECT_EQ(limit->unit, "dBm");
        EXPECT_EQ(limit->source, std::string("3GPP TS 45.005 4.1.1: ") + c.source);
    }
}

TEST(DemoLimits, FrequencyLimitsScaleWithTheUplinkCarrier)
{
    EXPECT_NEAR(talvane_cli::UplinkMHz(Band::Gsm900, 62), 902.4, 1e-9);
    EXPECT_NEAR(talvane_cli::UplinkMHz(Band::Dcs1800, 512), 1710.2, 1e-9);
    EXPECT_NEAR(talvane_cli::UplinkMHz(Band::Pcs1900, 661), 1880.0, 1e-9);
    EXPECT_TRUE(std::isnan(talvane_cli::UplinkMHz(Band::Pcs1900, 811)));  // past the band: no limit passes
    for (const char* key : {"frequency_error", "egprs_frequency_error"}) {
        SCOPED_TRACE(key);
        const talvane_results::Limit* ppm = talvane_cli::BuiltInLimits().Find(key);
        ASSERT_NE(ppm, nullptr);
        EXPECT_EQ(ppm->unit, talvane_cli::kPartsPerMillion);
        EXPECT_EQ(ppm->low, -0.1);
        EXPECT_EQ(ppm->high, 0.1);
    }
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
    for (const talvane_results::Limit& limit : talvane_cli::BuiltInLimits().limits) {
        SCOPED_TRACE(limit.name);
        EXPECT_EQ(limit.source.rfind("3GPP TS 45.00", 0), 0u);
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
    // The simulated station's time is the tester's bus clock; a station's is the wall.
    EXPECT_EQ(talvane_cli::FormatSummary(summary, 1500, true), "FAIL: 1 of 4 passed, 3 failed (1.5 s on the tester)\n");
    EXPECT_EQ(talvane_cli::FormatSummary(summary, 1500, false),
              "FAIL: 1 of 4 passed, 3 failed (1.5 s by the wall clock)\n");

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
    EXPECT_EQ(record["schema"], 2);
    EXPECT_EQ(record["result"], "fail");  // the tester did not answer: no pass
    EXPECT_EQ(record["done"], false);     // and the run is not done
    EXPECT_TRUE(record["product"].is_null());
    EXPECT_TRUE(record["limit_set"].is_null());  // limits not from a file
    EXPECT_TRUE(record["tester"].is_null());
    EXPECT_TRUE(record["tester_s"].is_null());  // off the simulated station's bus clock
    EXPECT_TRUE(record["handset_serial"].is_null());
    EXPECT_EQ(record["results"][0].dump(), "{\"error\":null,\"limit_source\":null,\"limits\":{\"high\":null,"
                                           "\"low\":null},\"name\":\"connect\",\"result\":\"pass\",\"time_s\":1.234,"
                                           "\"unit\":null,\"value\":null}");
}
