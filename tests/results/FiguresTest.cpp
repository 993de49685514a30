// The line's figures against small fixtures worked out by hand; each
// expected number's working is written beside it.

#include "FixtureStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace talvane_results {
namespace {

using talvane_results_test::FixtureEntry;
using talvane_results_test::FixtureRun;
using talvane_results_test::FixtureStore;

constexpr std::int64_t kBase = 1798934400LL * 1000 * 1000;  // 2027-01-04 00:00 UTC, on the hour
constexpr std::int64_t H(int hour, int minute = 0)
{
    return kBase + hour * kHourUs + minute * 60LL * 1000 * 1000;
}

// Ten runs over two stations and three hours. The window begins at hour 1.
//   r1  A S1 h0 fail      before the window: S1's first run ever
//   r2  A S1 h1 pass      S1's retest
//   r3  A S2 h1 fail      S2's first run
//   r4  B S2 h2 pass      S2's retest, on the other station
//   r5  B S3 h1 pass      S3's first run
//   r6  B S4 h2 fail      S4's only run
//   r7  A S5 h2 stopped, not done
//   r8  B -  h2 pass      no serial
//   r9  A S6 h2 fail, not done (the tester did not answer)
//   r10 B S3 h2 pass      S3 again
FixtureStore YieldLine()
{
    FixtureStore store;
    store.runs = {
        {1, H(0, 10), "A", "S1", "fail"},  {2, H(1, 5), "A", "S1", "pass"},
        {3, H(1, 20), "A", "S2", "fail"},  {4, H(2, 1), "B", "S2", "pass"},
        {5, H(1, 30), "B", "S3", "pass"},  {6, H(2, 2), "B", "S4", "fail"},
        {7, H(2, 3), "A", "S5", "stopped", false}, {8, H(2, 4), "B", std::nullopt, "pass"},
        {9, H(2, 5), "A", "S6", "fail", false},    {10, H(2, 50), "B", "S3", "pass"},
    };
    return store;
}

Yield YieldOver(FixtureStore& store, Filter window)
{
    LineFigures figures(std::move(window), Wanted{true, false, false, false, false});
    figures.ScanFrom(store);
    return figures.YieldFigure();
}

TEST(LineYield, RetestsAcrossStationsCountOnceAHandset)
{
    FixtureStore store = YieldLine();
    Filter window;
    window.sinceUs = H(1);
    const Yield yield = YieldOver(store, window);
    // Counted runs from hour 1 on: r2 r3 r4 r5 r6 r10 = 6; handsets S1..S4 = 4;
    // retests 6 - 4 = 2. r7 and r9 not done; r8 without a serial.
    EXPECT_EQ(yield.runs, 6);
    EXPECT_EQ(yield.handsets, 4);
    EXPECT_EQ(yield.retests, 2);
    EXPECT_EQ(yield.notDone, 2);
    EXPECT_EQ(yield.withoutSerial, 1);
    // First pass: S1's first run (r1) lies before the window, so S1 is left
    // out; S2 (r3 fail), S3 (r5 pass), S4 (r6 fail): 1 of 3.
    EXPECT_EQ(yield.firstPassHandsets, 3);
    EXPECT_EQ(yield.firstPassPassed, 1);
    EXPECT_NEAR(*yield.firstPassYield, 1.0 / 3.0, 1e-12);
    // Final: S1 r2 pass, S2 r4 pass, S3 r10 pass, S4 r6 fail: 3 of 4.
    EXPECT_EQ(yield.finalPassed, 3);
    EXPECT_NEAR(*yield.finalYield, 0.75, 1e-12);
    // Hour 1: r2 r3 r5, 2 passed; first runs S2 (fail) and S3 (pass).
    // Hour 2: r4 r6 r10, 2 passed; first run S4 (fail).
    ASSERT_EQ(yield.byHour.size(), 2u);
    EXPECT_EQ(yield.byHour[0].hourUs, H(1));
    EXPECT_EQ(yield.byHour[0].runs, 3);
    EXPECT_EQ(yield.byHour[0].passed, 2);
    EXPECT_EQ(yield.byHour[0].firstRuns, 2);
    EXPECT_EQ(yield.byHour[0].firstPassed, 1);
    EXPECT_EQ(yield.byHour[1].hourUs, H(2));
    EXPECT_EQ(yield.byHour[1].runs, 3);
    EXPECT_EQ(yield.byHour[1].passed, 2);
    EXPECT_EQ(yield.byHour[1].firstRuns, 1);
    EXPECT_EQ(yield.byHour[1].firstPassed, 0);
    // The yield needs every run stored, but none of their entries: one scan.
    EXPECT_EQ(store.scans, 1);
}

TEST(LineYield, WholeStoreAndOneStationCountTheirOwnRuns)
{
    FixtureStore store = YieldLine();
    // The whole store: r1 counts too. First pass S1 r1 fail, S2 fail, S3
    // pass, S4 fail: 1 of 4; final as before, 3 of 4; 7 runs, 3 retests.
    const Yield all = YieldOver(store, Filter{});
    EXPECT_EQ(all.runs, 7);
    EXPECT_EQ(all.retests, 3);
    EXPECT_EQ(all.firstPassHandsets, 4);
    EXPECT_EQ(all.firstPassPassed, 1);
    EXPECT_EQ(all.finalPassed, 3);

    // Station A from hour 1: r2 (S1) and r3 (S2). S1's first run lies
    // before the window; S2's first run r3 failed: 0 of 1. Final: S1's last
    // run on A (r2) passed, S2's (r3) failed, though it passed on B: 1 of 2.
    Filter a;
    a.stationName = "A";
    a.sinceUs = H(1);
    const Yield onA = YieldOver(store, a);
    EXPECT_EQ(onA.runs, 2);
    EXPECT_EQ(onA.handsets, 2);
    EXPECT_EQ(onA.firstPassHandsets, 1);
    EXPECT_EQ(onA.firstPassPassed, 0);
    EXPECT_EQ(onA.finalPassed, 1);
    EXPECT_EQ(onA.notDone, 2);
    EXPECT_EQ(onA.withoutSerial, 0);

    // Station B: S2's first run ever was r3 on A, so on B it is a retest and
    // out of B's first-pass yield: S3 r5 pass, S4 r6 fail: 1 of 2.
    Filter b;
    b.stationName = "B";
    const Yield onB = YieldOver(store, b);
    EXPECT_EQ(onB.firstPassHandsets, 2);
    EXPECT_EQ(onB.firstPassPassed, 1);
    EXPECT_EQ(onB.handsets, 3);
    EXPECT_EQ(onB.finalPassed, 2);  // S2 r4, S3 r10; S4 failed

    // A window with no run: no yield at all rather than 0 %.
    Filter empty;
    empty.sinceUs = H(9);
    const Yield none = YieldOver(store, empty);
    EXPECT_EQ(none.runs, 0);
    EXPECT_FALSE(none.firstPassYield);
    EXPECT_FALSE(none.finalYield);
}

TEST(LineCpk, CapabilityTwoSidedAndOneSidedByHand)
{
    struct Case {
        const char* what;
        std::int64_t n;
        double mean;
        std::optional<double> s;
        std::optional<double> low, high;
        std::optional<double> cp, cpk;
        const char* mark;
    } cases[] = {
        // {1, 2, 3} in [-4, 4]: mean 2, s = sqrt((1 + 0 + 1) / 2) = 1;
        // Cp = 8 / 6; Cpk = min(4 - 2, 2 + 4) / 3 = 2 / 3.
        {"two-sided", 3, 2.0, 1.0, -4.0, 4.0, 8.0 / 6.0, 2.0 / 3.0, "<1.00"},
        // {1, 2, 3} in [-10, 10]: Cp = 20 / 6, Cpk = min(8, 12) / 3 = 8 / 3.
        {"capable", 3, 2.0, 1.0, -10.0, 10.0, 20.0 / 6.0, 8.0 / 3.0, ""},
        // {0.5, 1.5, 2.5, 3.5} under 5: mean 2, s^2 = (2.25 + 0.25 + 0.25 + 2.25) / 3
        // = 5/3, s = 1.2909944487358056; Cpk = (5 - 2) / 3s = 0.7745966692414834.
        {"high only", 4, 2.0, std::sqrt(5.0 / 3.0), std::nullopt, 5.0, std::nullopt, 0.7745966692414834, "<1.00"},
        // {34, 36} over 30: mean 35, s = sqrt(2); Cpk = 5 / (3 sqrt 2) = 1.1785113019775793.
        {"low only", 2, 35.0, std::sqrt(2.0), 30.0, std::nullopt, std::nullopt, 1.1785113019775793, "<1.33"},
        {"one value", 1, 2.0, std::nullopt, -4.0, 4.0, std::nullopt, std::nullopt, ""},
        {"no spread", 2, 2.0, 0.0, -4.0, 4.0, std::nullopt, std::nullopt, ""},
        {"no limit", 3, 2.0, 1.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Capability got = CapabilityOf(c.n, c.mean, c.s, c.low, c.high);
        ASSERT_EQ(got.cp.has_value(), c.cp.has_value());
        if (c.cp) {
            EXPECT_NEAR(*got.cp, *c.cp, 1e-9);
        }
        ASSERT_EQ(got.cpk.has_value(), c.cpk.has_value());
        if (c.cpk) {
            EXPECT_NEAR(*got.cpk, *c.cpk, 1e-9);
        }
        EXPECT_STREQ(CpkMark(got.cpk), c.mark);
    }
}

TEST(LineCpk, EveryValueRetestsIncludedPerLimitSetAndLimits)
{
    FixtureStore store;
    store.runs = {{1, H(0), "A", "S1", "fail", true, "gsm"}, {2, H(0, 5), "B", "S1", "pass", true, "gsm"},
                  {3, H(0, 9), "A", "S2", "pass", true, "gsm"}, {4, H(1), "A", "S3", "pass"}};
    store.entries = {
        // rxlev_error under gsm/1 in [-4, 4]: 1 (r1), 2 (r2, S1's retest), 3 (r3).
        {1, "rxlev_error", "pass", 1.0, -4.0, 4.0, std::nullopt, "dB"},
        {2, "rxlev_error", "pass", 2.0, -4.0, 4.0, std::nullopt, "dB"},
        {3, "rxlev_error", "pass", 3.0, -4.0, 4.0, std::nullopt, "dB"},
        // phase_error_rms under gsm/1, under 5 only: 0.5, 1.5, 2.5, 3.5.
        {1, "phase_error_rms", "pass", 0.5, std::nullopt, 5.0, std::nullopt, "deg"},
        {1, "phase_error_rms", "pass", 1.5, std::nullopt, 5.0, std::nullopt, "deg"},
        {2, "phase_error_rms", "pass", 2.5, std::nullopt, 5.0, std::nullopt, "deg"},
        {3, "phase_error_rms", "pass", 3.5, std::nullopt, 5.0, std::nullopt, "deg"},
        // The same name under computed limits (no limit set): a row of its own.
        {4, "rxlev_error", "pass", 0.0, -1.0, 1.0, std::nullopt, "dB"},
        // An entry without a value is no value of the Cpk.
        {1, "call_held", "fail", std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
    };
    LineFigures figures(Filter{}, Wanted{false, true, false, false, true});
    figures.ScanFrom(store);
    const std::vector<CpkRow> rows = figures.Cpk();
    ASSERT_EQ(rows.size(), 3u);
    // Sorted by limit set (none first), then measurement.
    EXPECT_EQ(rows[0].limitSet, "");
    EXPECT_EQ(rows[0].n, 1);
    EXPECT_FALSE(rows[0].capability.cpk);
    EXPECT_EQ(rows[1].limitSet, "gsm");
    EXPECT_EQ(rows[1].limitSetVersion, "1");
    EXPECT_EQ(rows[1].measurement, "phase_error_rms");
    EXPECT_EQ(rows[1].unit, "deg");
    EXPECT_EQ(rows[1].n, 4);
    EXPECT_NEAR(rows[1].mean, 2.0, 1e-12);
    EXPECT_NEAR(*rows[1].stdDev, 1.2909944487358056, 1e-9);
    EXPECT_FALSE(rows[1].capability.cp);
    EXPECT_NEAR(*rows[1].capability.cpk, 0.7745966692414834, 1e-9);
    EXPECT_EQ(rows[2].measurement, "rxlev_error");
    EXPECT_EQ(rows[2].n, 3);
    EXPECT_NEAR(*rows[2].stdDev, 1.0, 1e-12);
    EXPECT_NEAR(*rows[2].capability.cp, 8.0 / 6.0, 1e-9);
    EXPECT_NEAR(*rows[2].capability.cpk, 2.0 / 3.0, 1e-9);
    EXPECT_EQ(rows[2].values, (std::vector<double>{1.0, 2.0, 3.0}));
    // The Cpk needs no yield: one scan, of the window.
    EXPECT_EQ(store.scans, 1);
}

TEST(LineFailures, ParetoInFallingOrderTiesByName)
{
    FixtureStore store;
    store.runs = {{1, H(0), "A", "S1", "fail"}, {2, H(0), "A", "S2", "fail"}, {3, H(0), "B", "S3", "fail"}};
    auto failing = [](std::int64_t run, const char* name, std::optional<double> value,
                      std::optional<std::string> error = std::nullopt) {
        return FixtureEntry{run, name, "fail", value, std::nullopt, 5.0, std::move(error), ""};
    };
    store.entries = {
        failing(1, "phase_error_rms", 6.0), failing(2, "phase_error_rms", 7.0), failing(3, "phase_error_rms", 5.5),
        // A check that failed without an error text counts by its name.
        failing(1, "call_held", std::nullopt), failing(2, "call_held", std::nullopt),
        failing(3, "call_held", std::nullopt),
        failing(1, "ber_class_ii", 3.0),
        // Entries that did not measure, by their error text.
        failing(2, "rx_level", std::nullopt, "tester did not answer"),
        failing(3, "rx_level", std::nullopt, "tester did not answer"),
        failing(3, "evm_rms", std::nullopt, "fetch timed out"),
        {1, "frequency_error", "pass", 0.01, -0.1, 0.1, std::nullopt, "ppm"},
    };
    LineFigures figures(Filter{}, Wanted{false, false, true, false, false});
    figures.ScanFrom(store);
    const Failures failures = figures.FailuresFigure();
    EXPECT_EQ(failures.entries, 11);
    // 3 call_held, 3 phase_error_rms (a tie: by name), 1 ber_class_ii; of 7.
    ASSERT_EQ(failures.measurements.size(), 3u);
    EXPECT_EQ(failures.measurements[0].what, "call_held");
    EXPECT_EQ(failures.measurements[1].what, "phase_error_rms");
    EXPECT_EQ(failures.measurements[2].what, "ber_class_ii");
    EXPECT_EQ(failures.measurements[0].count, 3);
    EXPECT_NEAR(failures.measurements[0].share, 3.0 / 7.0, 1e-12);
    EXPECT_NEAR(failures.measurements[1].cumulative, 6.0 / 7.0, 1e-12);
    EXPECT_NEAR(failures.measurements[2].cumulative, 1.0, 1e-12);
    ASSERT_EQ(failures.errors.size(), 2u);
    EXPECT_EQ(failures.errors[0].what, "tester did not answer");
    EXPECT_EQ(failures.errors[0].count, 2);
    EXPECT_EQ(failures.errors[1].what, "fetch timed out");
    EXPECT_NEAR(failures.errors[1].cumulative, 1.0, 1e-12);
}

// The drift fixtures: each station measures tx_power twelve times, six
// values in hour 1 and six in hour 2, its centre -0.1 and +0.1 by turns: mean
// the centre, sum of squared deviations M2 = 12 * 0.01 = 0.12, s^2 = 0.12 / 11,
// s^2 / n = 0.12 / 11 / 12 = 1 / 1100. A pool of k such stations of centres
// c_i holds 12k values, mean the mean of the c_i, M2 = 0.12 k + 12 sum (c_i -
// mean)^2, and s^2 / n = M2 / (12k - 1) / 12k.
void AddTxPower(FixtureStore& store, std::int64_t& key, const std::string& station, double centre)
{
    for (int i = 0; i < 12; ++i) {
        ++key;
        store.runs.push_back({key, H(1 + i / 6, i), station, "S" + std::to_string(key), "pass"});
        store.entries.push_back(
            {key, "tx_power", "pass", centre + (i % 2 ? 0.1 : -0.1), 8.0, 12.0, std::nullopt, "dBm"});
    }
}

Drift DriftOf(const std::vector<std::pair<std::string, double>>& centres)
{
    FixtureStore store;
    std::int64_t key = 0;
    for (const auto& [station, centre] : centres)
        AddTxPower(store, key, station, centre);
    LineFigures figures(Filter{}, Wanted{false, false, false, true, false});
    figures.ScanFrom(store);
    return figures.DriftFigure();
}

struct DriftExpected {
    const char* station;
    std::int64_t othersN;  // the pool it was judged against
    double othersMean;
    double z;
    bool named;
};

void ExpectDrift(const Drift& drift, const std::vector<DriftExpected>& expected)
{
    ASSERT_EQ(drift.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].station);
        const DriftRow& row = drift.rows[i];
        EXPECT_EQ(row.measurement, "tx_power");
        EXPECT_EQ(row.station, expected[i].station);
        EXPECT_EQ(row.atStation.n, 12);
        EXPECT_EQ(row.others.n, expected[i].othersN);
        EXPECT_NEAR(row.others.mean, expected[i].othersMean, 1e-9);
        ASSERT_TRUE(row.z);
        EXPECT_NEAR(*row.z, expected[i].z, 1e-9);
        EXPECT_EQ(row.drifting, expected[i].named);
    }
}

// Four stations; A, B and D give 10 (mean 10), C gives 10.5 (a 0.5 dB path
// loss the others lack).
//   Round 1, each against the three others: C against A, B, D: 36 values,
//     mean 10, M2 0.36, s^2 / n = 0.36 / 35 / 36;
//     z = 0.5 / sqrt(1/1100 + 0.36/35/36) = 14.465100429474...: the largest, above 4: named.
//     (A against B, C, D: mean 10.1666..., M2 0.36 + 12 (2 (1/6)^2 + (1/3)^2) = 2.36;
//     z = -(1/6) / sqrt(1/1100 + 2.36/35/36) = -3.159816424102...; B and D alike.)
//   Round 2, without C: A against B, D: 24 values, mean 10, the same mean as
//     A's: z = 0; B and D alike. None above 4: C alone is named.
// E measures evm_rms nine times only: no row of its own.
TEST(LineDrift, DriftingStationIsNamedAndNoOther)
{
    FixtureStore store;
    std::int64_t key = 0;
    for (const char* station : {"A", "B", "C", "D"})
        AddTxPower(store, key, station, std::string(station) == "C" ? 10.5 : 10.0);
    for (int i = 0; i < 9; ++i) {
        ++key;
        store.runs.push_back({key, H(1, i), "E", "S" + std::to_string(key), "pass"});
        store.entries.push_back({key, "evm_rms", "pass", 3.0 + i, std::nullopt, 9.0, std::nullopt, "%"});
    }
    LineFigures figures(Filter{}, Wanted{false, false, false, true, false});
    figures.ScanFrom(store);
    const Drift drift = figures.DriftFigure();
    ExpectDrift(drift, {
                           {"A", 24, 10.0, 0.0, false},
                           {"B", 24, 10.0, 0.0, false},
                           {"C", 36, 10.0, 0.5 / std::sqrt(1.0 / 1100 + 0.36 / 35 / 36), true},
                           {"D", 24, 10.0, 0.0, false},
                       });
    EXPECT_NEAR(*drift.rows[2].z, 14.465100429474, 1e-9);
    for (std::size_t i = 0; i < drift.rows.size(); ++i) {
        SCOPED_TRACE(drift.rows[i].station);
        const DriftRow& row = drift.rows[i];
        EXPECT_EQ(row.unit, "dBm");
        // The station's mean by hour: six values an hour, the same centre.
        ASSERT_EQ(row.byHour.size(), 2u);
        EXPECT_EQ(row.byHour[0].hourUs, H(1));
        EXPECT_EQ(row.byHour[0].n, 6);
        EXPECT_NEAR(row.byHour[1].mean, i == 2 ? 10.5 : 10.0, 1e-12);
    }
    EXPECT_NEAR(drift.rows[2].atStation.mean, 10.5, 1e-12);
    EXPECT_NEAR(*drift.rows[2].atStation.StdDev(), std::sqrt(0.12 / 11), 1e-12);
    // The line's mean by hour: (3 * 6 * 10 + 6 * 10.5) / 24 = 10.125.
    const std::vector<HourMean>& line = drift.lineByHour.at("tx_power");
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].n, 24);
    EXPECT_NEAR(line[0].mean, 10.125, 1e-12);
}

// One station far off: C reads 5 dB high (a broken cable), A and D give 10,
// B 10.1. Judged each against all the others at once, C's values would shift
// and widen the healthy stations' pools enough to name A and D beside it:
//   A against B, C, D: mean 11.7, M2 0.36 + 12 (1.6^2 + 3.3^2 + 1.7^2) = 196.44;
//   z = -1.7 / sqrt(1/1100 + 196.44/35/36) = -4.292958683467 (D alike; B -3.917585400120).
// Named one at a time:
//   Round 1: C against A, B, D: mean 10.0333..., M2 0.36 + 12 ((1/30)^2 + (2/30)^2 +
//     (1/30)^2) = 0.44; z = (4.9666...) / sqrt(1/1100 + 0.44/35/36) = 140.014620796177:
//     the largest (A's -4.29 is not), named.
//   Round 2, without C:
//     A against B, D: 24 values, mean 10.05, M2 0.24 + 24 * 0.05^2 = 0.30;
//       z = -0.05 / sqrt(1/1100 + 0.30/23/24) = -1.311902601329; D alike.
//     B against A, D: 24 values, mean 10, M2 0.24;
//       z = 0.1 / sqrt(1/1100 + 0.24/23/24) = sqrt(253/34) = 2.727851988395.
//     None above 4: C alone is named, each other with its round-2 z.
TEST(LineDrift, StationFarOffIsNamedAloneNotTheHealthyBesideIt)
{
    const Drift drift = DriftOf({{"A", 10.0}, {"B", 10.1}, {"C", 15.0}, {"D", 10.0}});
    ExpectDrift(drift, {
                           {"A", 24, 10.05, -0.05 / std::sqrt(1.0 / 1100 + 0.30 / 23 / 24), false},
                           {"B", 24, 10.0, std::sqrt(253.0 / 34), false},
                           {"C", 36, 301.0 / 30, (15.0 - 301.0 / 30) / std::sqrt(1.0 / 1100 + 0.44 / 35 / 36), true},
                           {"D", 24, 10.05, -0.05 / std::sqrt(1.0 / 1100 + 0.30 / 23 / 24), false},
                       });
    EXPECT_NEAR(*drift.rows[0].z, -1.311902601329, 1e-9);
    EXPECT_NEAR(*drift.rows[1].z, 2.727851988395, 1e-9);
    EXPECT_NEAR(*drift.rows[2].z, 140.014620796177, 1e-9);
}

// Two stations drifting: C 5 dB high, F 2 dB high, A, B, D and E at 10.
// Judged each against all the others at once, F would hide behind C
// (z = 1 / sqrt(1/1100 + 240.6/59/60) = 3.810382613328) and the four healthy
// stations be named (z = -1.4 / sqrt(1/1100 + 231/59/60) = -5.442762251120).
// Named one at a time:
//   Round 1: C against A, B, D, E, F: 60 values, mean 10.4, M2 0.6 + 12 (4 * 0.4^2 +
//     1.6^2) = 39; z = 4.6 / sqrt(1/1100 + 39/59/60) = 42.122069439311: named.
//   Round 2, without C: F against A, B, D, E: 48 values, mean 10, M2 0.48;
//     z = 2 / sqrt(1/1100 + 0.48/47/48) = 59.711952248937: named (the healthy
//     stations against the other healthy ones and F: -0.5 / sqrt(1/1100 +
//     36.48/47/48) = -3.825911537660, not).
//   Round 3, without C and F: each healthy station against the three others:
//     36 values, mean 10, the same as its own: z = 0. None above 4: stop.
TEST(LineDrift, TwoDriftingStationsAreBothNamed)
{
    const Drift drift =
        DriftOf({{"A", 10.0}, {"B", 10.0}, {"C", 15.0}, {"D", 10.0}, {"E", 10.0}, {"F", 12.0}});
    ExpectDrift(drift, {
                           {"A", 36, 10.0, 0.0, false},
                           {"B", 36, 10.0, 0.0, false},
                           {"C", 60, 10.4, 4.6 / std::sqrt(1.0 / 1100 + 39.0 / 59 / 60), true},
                           {"D", 36, 10.0, 0.0, false},
                           {"E", 36, 10.0, 0.0, false},
                           {"F", 48, 10.0, 2.0 / std::sqrt(1.0 / 1100 + 0.48 / 47 / 48), true},
                       });
    EXPECT_NEAR(*drift.rows[2].z, 42.122069439311, 1e-9);
    EXPECT_NEAR(*drift.rows[5].z, 59.711952248937, 1e-9);
}

// Rejudge: the runs of YieldLine with one measured value each, judged by a
// tighter set. phase_error_rms under 3 instead of 5:
//   r2 (S1, 4.0 pass) fails; r5 (S3, 2.0) still passes; r10 (S3, 4.5 pass) fails;
//   r3 (S2, 6.0 fail) still fails; r4 (S2, 1.0 pass) passes.
//   r6 (S4) fails a check without a value (call_held): it keeps failing.
//   r1 (S1, h0) has only rx_level, not in the new set: kept.
TEST(LineRejudge, YieldUnderANewSetChangingNothingStored)
{
    FixtureStore store = YieldLine();
    auto value = [](std::int64_t run, const char* name, double v, double high) {
        return FixtureEntry{run, name, v <= high ? "pass" : "fail", v, std::nullopt, high, std::nullopt, "deg"};
    };
    store.entries = {
        value(1, "rx_level", 9.0, 4.0), value(2, "phase_error_rms", 4.0, 5.0), value(3, "phase_error_rms", 6.0, 5.0),
        value(4, "phase_error_rms", 1.0, 5.0), value(5, "phase_error_rms", 2.0, 5.0),
        value(10, "phase_error_rms", 4.5, 5.0),
        {6, "call_held", "fail", std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
    };
    const LimitSet tight = ParseLimitSet(R"({"name": "tight", "version": "2", "limits": [
        {"name": "phase_error_rms", "low": null, "high": 3.0, "unit": "deg", "source": ""}]})");
    Filter window;
    window.sinceUs = H(1);
    LineFigures figures(window, Wanted{true, false, false, false, false}, &tight);
    figures.ScanFrom(store);
    const Rejudged rejudged = figures.RejudgeFigure();
    // In the window: five phase_error_rms values judged; r1's rx_level lies
    // before it. r2 and r10 go from pass to fail.
    EXPECT_EQ(rejudged.judged, 5);
    EXPECT_EQ(rejudged.kept, 0);
    EXPECT_EQ(rejudged.passToFail, 2);
    EXPECT_EQ(rejudged.failToPass, 0);
    EXPECT_EQ(rejudged.runsChanged, 2);
    EXPECT_EQ(rejudged.stored.finalPassed, 3);
    // Under the new set: first pass S2 fail, S3 r5 pass, S4 fail: 1 of 3;
    // final S1 r2 fail, S2 r4 pass, S3 r10 fail, S4 fail: 1 of 4.
    EXPECT_EQ(rejudged.rejudged.firstPassHandsets, 3);
    EXPECT_EQ(rejudged.rejudged.firstPassPassed, 1);
    EXPECT_EQ(rejudged.rejudged.finalPassed, 1);
    EXPECT_EQ(rejudged.rejudged.runs, 6);

    // Over the whole store r1's value has no limit in the new set: kept.
    LineFigures whole(Filter{}, Wanted{true, false, false, false, false}, &tight);
    whole.ScanFrom(store);
    EXPECT_EQ(whole.RejudgeFigure().kept, 1);
}

// A limit in another unit than the stored value judges nothing: the demo's
// frequency error is limited in ppm of its carrier and stored in Hz, so a
// -5.13 Hz error that passed 90.24 Hz would fail +-0.1 "ppm" taken as Hz.
TEST(LineRejudge, LimitInAnotherUnitKeepsTheStoredResult)
{
    FixtureStore store = YieldLine();
    store.entries = {
        {2, "frequency_error", "pass", -5.13, -90.24, 90.24, std::nullopt, "Hz"},
        {4, "frequency_error", "pass", 12.0, -90.24, 90.24, std::nullopt, "Hz"},
    };
    const LimitSet ppm = ParseLimitSet(R"({"name": "demo", "version": "2", "limits": [
        {"name": "frequency_error", "low": -0.1, "high": 0.1, "unit": "ppm", "source": ""}]})");
    LineFigures figures(Filter{}, Wanted{true, false, false, false, false}, &ppm);
    figures.ScanFrom(store);
    const Rejudged rejudged = figures.RejudgeFigure();
    EXPECT_EQ(rejudged.judged, 0);
    EXPECT_EQ(rejudged.kept, 2);
    EXPECT_EQ(rejudged.passToFail, 0);
    EXPECT_EQ(rejudged.runsChanged, 0);
}

}  // namespace
}  // namespace talvane_results
