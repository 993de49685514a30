// The simulated line's plan: --path-loss as a station writes it, handsets
// round the stations in turn, a few fault runs by the line's seed, retests
// on the next station, and a worn cable from a station's N-th run on.

#include <cli/line/LinePlan.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using talvane_cli::LineRun;
using talvane_cli::LineSettings;
using talvane_cli::PathLossFrom;

// Parses each text for a line of 8 stations and, where it is taken, compares the three parts. The
// rows probe the edges: stations 0 and 9 are refused while 1 and 8 pass, 60 dB passes and 61 does
// not, and run 0 is refused.
TEST(LinePlan, PathLossTakesStationDecibelsAndTheRunItStartsFrom)
{
    // In a refused row the last three values are fillers that the loop does not read. A row
    // without @N expects fromRun 1, so the loss holds from the station's first run.
    const struct {
        const char* text;
        bool taken;
        int station;
        double decibels;
        int fromRun;
    } kCases[] = {
        {"3=0.8", true, 3, 0.8, 1},        {"3=0.8@120", true, 3, 0.8, 120}, {"station-8=2@5", true, 8, 2.0, 5},
        {"1=0", true, 1, 0.0, 1},          {"1=60", true, 1, 60.0, 1},       {"9=0.8", false, 0, 0, 0},
        {"0=0.8", false, 0, 0, 0},         {"3=-0.8", false, 0, 0, 0},       {"3=0,8", false, 0, 0, 0},
        {"3=0.8@0", false, 0, 0, 0},       {"3=0.8@", false, 0, 0, 0},       {"3", false, 0, 0, 0},
        {"3@2=0.8", false, 0, 0, 0},       {"3=61", false, 0, 0, 0},         {"3=0.8.1", false, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        PathLossFrom parsed;
        std::string error;
        ASSERT_EQ(talvane_cli::ParsePathLoss(c.text, 8, parsed, error), c.taken) << error;
        if (!c.taken) {
            EXPECT_NE(error.find("STATION=DB[@N]"), std::string::npos);
            continue;
        }
        EXPECT_EQ(parsed.station, c.station);
        EXPECT_DOUBLE_EQ(parsed.decibels, c.decibels);
        EXPECT_EQ(parsed.fromRun, c.fromRun);
    }
}

TEST(LinePlan, HandsetsGoRoundTheStationsAndAFewRunsMeetAFault)
{
    LineSettings settings;
    // The checks below rest on the default settings giving 500 handsets on 8 stations; a change of
    // those defaults fails here.
    const std::vector<LineRun> runs = talvane_cli::FirstRuns(settings);
    ASSERT_EQ(runs.size(), 500u);
    std::map<int, int> perStation;
    std::set<std::uint32_t> seeds;
    int faults = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].handset, static_cast<int>(i) + 1);
        // Index 0 goes to station 1, index 7 to station 8 and index 8 back to station 1.
        EXPECT_EQ(runs[i].station, static_cast<int>(i % 8) + 1);
        EXPECT_EQ(runs[i].attempt, 1);
        perStation[runs[i].station] += 1;
        seeds.insert(runs[i].seed);
        faults += runs[i].scenario != "normal";
    }
    EXPECT_EQ(perStation.size(), 8u);
    EXPECT_EQ(seeds.size(), 500u);  // each run its own noise
    // At one in 40, 500 runs average 12.5 faults, so the bounds leave room for the draw of the
    // seed and still fail a line with no faults.
    EXPECT_GT(faults, 3);           // one in 40, give or take
    EXPECT_LT(faults, 30);
    // The same settings, the same line.
    const std::vector<LineRun> again = talvane_cli::FirstRuns(settings);
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_TRUE(again[i].seed == runs[i].seed && again[i].scenario == runs[i].scenario);
    EXPECT_EQ(talvane_cli::HandsetSerial(1, 7), "SIM1-000007");
    EXPECT_EQ(talvane_cli::StationName(3), "station-3");
}

TEST(LinePlan, ARetestRunsOnTheNextStationNormallyAtMostTwice)
{
    LineSettings settings;
    settings.stations = 3;
    LineRun failed;
    failed.handset = 5;
    failed.station = 3;
    failed.scenario = "call-drop";
    const LineRun first = talvane_cli::Retest(settings, failed, 1);
    EXPECT_EQ(first.station, 1);  // round to the first
    EXPECT_EQ(first.attempt, 2);
    EXPECT_EQ(first.scenario, "normal");
    EXPECT_NE(first.seed, failed.seed);
    const LineRun second = talvane_cli::Retest(settings, first, 2);
    EXPECT_EQ(second.station, 2);
    EXPECT_EQ(second.attempt, 3);
    // An attempt of 0 marks that there is no run to make: a first run and two retests are all a
    // handset gets.
    EXPECT_EQ(talvane_cli::Retest(settings, second, 3).attempt, 0);  // no more
}

TEST(LinePlan, AStationsPathLossStartsAtItsNthRun)
{
    LineSettings settings;
    // Each entry is a station, its decibels and the first run they apply to. Run 19 of station 3
    // is still without loss, run 20 has the full 0.8 dB, and a station without an entry has 0.
    settings.pathLosses = {{3, 0.8, 20}, {5, 1.5, 1}};
    EXPECT_DOUBLE_EQ(talvane_cli::PathLossOf(settings, 3, 19), 0.0);
    EXPECT_DOUBLE_EQ(talvane_cli::PathLossOf(settings, 3, 20), 0.8);
    EXPECT_DOUBLE_EQ(talvane_cli::PathLossOf(settings, 3, 60), 0.8);
    EXPECT_DOUBLE_EQ(talvane_cli::PathLossOf(settings, 5, 1), 1.5);
    EXPECT_DOUBLE_EQ(talvane_cli::PathLossOf(settings, 1, 100), 0.0);
}

}  // namespace
