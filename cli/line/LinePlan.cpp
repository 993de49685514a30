// The simulated line's plan.

#include "LinePlan.h"

#include <common/FaceSettings.h>
#include <cli/Words.h>

#include <cstdio>

namespace talvane_cli {
namespace {

// The scenarios a production line meets now and then; each fails the run
// and leaves the handset sound for its retest. (no-board is left out: a
// station without its board cannot run at all.)
const char* const kFaultScenarios[] = {"call-drop", "no-attach", "fetch-timeout", "stuck-error-queue", "no-call"};

// A well-mixed 32-bit number of the line's seed and a run's place (the
// finaliser of MurmurHash3), so that neighbouring runs get unrelated seeds.
std::uint32_t Mix(std::uint32_t seed, std::uint32_t a, std::uint32_t b)
{
    std::uint32_t h = seed ^ (a * 0x9e3779b9u) ^ (b * 0x85ebca6bu);
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

}  // namespace

bool ParsePathLoss(const std::string& text, int stations, PathLossFrom& parsed, std::string& error)
{
    const std::size_t equals = text.find('=');
    const std::size_t at = text.find('@');
    // The reason is written before any check, so each early return leaves it in error; it is
    // cleared only once the whole text fits.
    error = "--path-loss " + text + ": wants STATION=DB[@N], such as 3=0.8@120 (station 1 to " +
            std::to_string(stations) + ", DB from 0 to 60, from its N-th run on)";
    // An @ before the = is refused here, since the length at - equals - 1 taken below would wrap
    // round for it.
    if (equals == std::string::npos || (at != std::string::npos && at < equals))
        return false;
    std::string station = text.substr(0, equals);
    const std::string prefix = "station-";
    if (station.compare(0, prefix.size(), prefix) == 0)
        station = station.substr(prefix.size());
    PathLossFrom read;
    if (!WholeNumber(station, 1, stations, read.station))
        return false;
    // For 3=0.8@120, equals is 1 and at is 5, so the three characters from 2 on, 0.8, are the
    // loss.
    const std::string loss = text.substr(equals + 1, at == std::string::npos ? std::string::npos : at - equals - 1);
    if (!talvane_common::DecimalNumber(loss, 60.0, read.decibels))
        return false;
    if (at != std::string::npos && !WholeNumber(text.substr(at + 1), 1, 1000000, read.fromRun))
        return false;
    error.clear();
    parsed = read;
    return true;
}

std::string StationName(int station) { return "station-" + std::to_string(station); }

std::string HandsetSerial(std::uint32_t lineSeed, int handset)
{
    char serial[40];
    std::snprintf(serial, sizeof serial, "SIM%u-%06d", lineSeed, handset);
    return serial;
}

std::vector<LineRun> FirstRuns(const LineSettings& settings)
{
    std::vector<LineRun> runs;
    for (int handset = 1; handset <= settings.handsets; ++handset) {
        LineRun run;
        run.handset = handset;
        // With 8 stations, handset 8 gets station 8 and handset 9 station 1 again; stations must
        // be at least 1.
        run.station = (handset - 1) % settings.stations + 1;
        run.seed = Mix(settings.seed, static_cast<std::uint32_t>(handset), 1);
        // Place 0 is kept for this draw, 1 for first runs and 2 on for retests, so that one
        // handset's draws do not share a place.
        const std::uint32_t fate = Mix(settings.seed ^ 0x66617574u, static_cast<std::uint32_t>(handset), 0);
        // The quotient picks the scenario, as the remainder is 0 here and a multiple of 40 is one
        // of 5 too: a fate of 120 gives 3 % 5, stuck-error-queue.
        if (fate % kFaultEvery == 0)
            run.scenario = kFaultScenarios[(fate / kFaultEvery) % (sizeof kFaultScenarios / sizeof kFaultScenarios[0])];
        runs.push_back(run);
    }
    return runs;
}

LineRun Retest(const LineSettings& settings, const LineRun& failed, int runIndex)
{
    LineRun retest = failed;
    // Attempts go 1, 2, 3, then 0; the other fields are filled in even then, so the caller has to
    // look at attempt first.
    retest.attempt = failed.attempt < kMostAttempts ? failed.attempt + 1 : 0;
    retest.station = failed.station % settings.stations + 1;
    retest.seed = Mix(settings.seed, static_cast<std::uint32_t>(failed.handset),
                      static_cast<std::uint32_t>(runIndex) + 2);
    retest.scenario = "normal";
    return retest;
}

double PathLossOf(const LineSettings& settings, int station, int run)
{
    // The last matching entry wins, losses are not added: with 3=0.8@120 before 3=1.5@200, run 150
    // gets 0.8 and run 250 gets 1.5.
    double loss = 0.0;
    for (const PathLossFrom& from : settings.pathLosses)
        if (from.station == station && run >= from.fromRun)
            loss = from.decibels;
    return loss;
}

}  // namespace talvane_cli
