#pragma once
// The simulated line's plan: which handset runs on which station, with which
// seed and scenario, when on the station's shift clock and through how much
// unknown path loss, and where a failed handset goes for its retest. Pure
// computation over the line's settings, so that a line of the same settings
// is the same line every time; the runner (SimulatedLine.cpp) only carries
// it out, one process per run.

#include <cstdint>
#include <string>
#include <vector>

namespace talvane_cli {

// --path-loss STATION=DB[@N]: from that station's N-th run on (1: from the
// start), its RF path has DB of loss its coupling table does not know.
struct PathLossFrom {
    int station = 0;   // 1 to the number of stations
    double decibels = 0.0;
    int fromRun = 1;
};

struct LineSettings {
    int stations = 8;
    int handsets = 500;
    std::uint32_t seed = 1;          // the line's: serials, run seeds, fault runs
    std::string product = "TLV-GSM900";
    double handlingS = 120.0;        // a handset into the shielded box and out, between runs
    std::vector<PathLossFrom> pathLosses;
};

// Parses STATION=DB[@N] (STATION a number or station-K); false with the
// reason when it does not fit the line.
bool ParsePathLoss(const std::string& text, int stations, PathLossFrom& parsed, std::string& error);

// The station's name in records and on the page: station-1 ...
std::string StationName(int station);
// The handset's serial: SIM<seed>-000001 ...
std::string HandsetSerial(std::uint32_t lineSeed, int handset);

// One run of a handset on a station.
struct LineRun {
    int handset = 0;       // 1 to handsets
    int station = 0;       // 1 to stations
    int attempt = 1;       // 1: its first run; 2 and 3 its retests
    std::uint32_t seed = 1;
    std::string scenario = "normal";
};

// The first run of each handset: handsets go round the stations in turn;
// each station's runs one after another in the order given. A few runs (one
// in kFaultEvery, by the line's seed) meet a fault scenario of the station.
std::vector<LineRun> FirstRuns(const LineSettings& settings);

// The retest of a run that failed: on the next station, with a seed of its
// own and the normal scenario; attempt 0 when the handset has had its last.
LineRun Retest(const LineSettings& settings, const LineRun& failed, int runIndex);

// The most runs of one handset: its first and two retests.
constexpr int kMostAttempts = 3;
// One run in this many meets a fault scenario.
constexpr int kFaultEvery = 40;

// The unknown path loss of the station for its n-th run (1 on).
double PathLossOf(const LineSettings& settings, int station, int run);

}  // namespace talvane_cli
