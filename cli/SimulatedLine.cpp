// `talvane line`: a simulated production line. That many handsets run
// through that many simulated stations in virtual time, each run a
// `talvane demo --fast` of its own into the store, the stations side by side
// and each station's runs one after another, every record stamped on the
// station's shift clock. A handset that fails is retested on the next
// station, after the first pass; a worn cable (--path-loss) gives drift
// something to find.

#include <cli/line/ChildRun.h>
#include "DemoStore.h"
#include "ExitCodes.h"
#include <cli/line/LinePlan.h>
#include "Program.h"
#include <cli/serve/StopSignal.h>

#include <results/Deliver.h>
#include <common/WallClock.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace talvane_cli {
namespace {

// A run's bus time when its record cannot say (it never should).
constexpr double kTypicalRunS = 30.0;

struct LineOptions {
    LineSettings settings;
    std::vector<std::string> pathLosses;  // as given
    std::string store;
};

// What a station did, and its shift clock.
struct StationState {
    double clockS = 0.0;   // seconds since the line's start
    int runs = 0;
    int passed = 0;
    int failed = 0;
    bool stopped = false;  // a run could not be done: the station stops
    std::string why;
};

struct Line {
    const LineOptions& options;
    std::string program;
    std::string work;   // a folder of its own for the runs' records and errors
    std::chrono::system_clock::time_point start;
    std::vector<StationState> stations;
    int runIndex = 0;
    std::mutex lock;    // runIndex
};

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// One run on its station: a child demo, its record's bus time on the clock.
// The demo's exit status: 0 passed, 1 failed, anything else not done.
int RunOne(Line& line, const LineRun& run)
{
    StationState& station = line.stations[static_cast<std::size_t>(run.station - 1)];
    station.runs += 1;
    const std::string name = StationName(run.station);
    const std::string json = line.work + "/" + name + ".json";
    const std::string errors = line.work + "/" + name + ".err";
    const auto at = line.start + std::chrono::milliseconds(static_cast<long long>(std::llround(station.clockS * 1000.0)));
    std::vector<std::string> arguments = {line.program, "demo", "--fast", "--scenario", run.scenario,
                                          "--seed", std::to_string(run.seed), "--store", line.options.store,
                                          "--station-name", name, "--product", line.options.settings.product,
                                          "--handset-serial", HandsetSerial(line.options.settings.seed, run.handset),
                                          "--started-at", talvane_common::UtcTimestampText(at), "--json", json};
    // Each station its own queue in front of the line's server, as each bench has.
    if (IsServer(line.options.store)) {
        arguments.push_back("--queue");
        arguments.push_back("talvane-queue-" + name + ".db");
    }
    char loss[32];
    std::snprintf(loss, sizeof loss, "%.2f", PathLossOf(line.options.settings, run.station, station.runs));
    std::string error;
    const int status = RunChild(arguments, {{"TALVANE_SIM_PATH_LOSS", loss}}, errors, error);
    if (status == kDemoPassed || status == kDemoFailed) {
        double busS = kTypicalRunS;
        const nlohmann::json record = nlohmann::json::parse(ReadText(json), nullptr, false);
        if (record.is_object() && record.contains("tester_s") && record["tester_s"].is_number())
            busS = record["tester_s"].get<double>();
        station.clockS += busS + line.options.settings.handlingS;
        (status == kDemoPassed ? station.passed : station.failed) += 1;
        return status;
    }
    station.stopped = true;
    std::string said = ReadText(errors);
    while (!said.empty() && said.back() == '\n')
        said.pop_back();
    station.why = !error.empty() ? error : said.empty() ? "the run exited with " + std::to_string(status) : said;
    return kDemoNotDone;
}

// The runs of one pass, each station's in its thread, one after another;
// the failed ones, for the next pass.
std::vector<LineRun> RunPass(Line& line, const std::vector<LineRun>& runs)
{
    const std::size_t count = line.stations.size();
    std::vector<std::vector<LineRun>> byStation(count), failed(count);
    for (const LineRun& run : runs)
        byStation[static_cast<std::size_t>(run.station - 1)].push_back(run);
    std::vector<std::thread> threads;
    for (std::size_t s = 0; s < count; ++s) {
        threads.emplace_back([&line, &byStation, &failed, s] {
            for (const LineRun& run : byStation[s]) {
                if (line.stations[s].stopped || StopAsked())
                    return;
                if (RunOne(line, run) == kDemoFailed)
                    failed[s].push_back(run);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The retests, in the order of the stations the handsets failed on.
    std::vector<LineRun> retests;
    for (const std::vector<LineRun>& station : failed) {
        for (const LineRun& run : station) {
            std::lock_guard<std::mutex> hold(line.lock);
            const LineRun retest = Retest(line.options.settings, run, ++line.runIndex);
            if (retest.attempt != 0)
                retests.push_back(retest);
        }
    }
    return retests;
}

std::string MakeWorkFolder(std::string& error)
{
#ifdef _WIN32
    error = "the Windows program has no simulated line (it has no results store)";
    return "";
#else
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/talvane-line-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        error = "cannot make a folder for the line's runs in " + pattern;
        return "";
    }
    return pattern;
#endif
}

void RemoveWorkFolder(const Line& line)
{
#ifdef _WIN32
    (void)line;
#else
    for (std::size_t s = 1; s <= line.stations.size(); ++s) {
        const std::string name = line.work + "/" + StationName(static_cast<int>(s));
        unlink((name + ".json").c_str());
        unlink((name + ".err").c_str());
    }
    rmdir(line.work.c_str());
#endif
}

int RunLine(const LineOptions& options)
{
    Line line{options, "", "", {}, {}, 0, {}};
    std::string error;
    line.program = ThisProgram(error);
    if (line.program.empty() || (line.work = MakeWorkFolder(error)).empty()) {
        std::cerr << "talvane line: " << error << "\n";
        return kLineNotRun;
    }
    // Made once here: stations that all find a new file would each make it.
    if (!OpenStoreFirst(options.store, error)) {
        std::cerr << "talvane line: " << error << "\n";
        RemoveWorkFolder(line);
        return kLineNotRun;
    }
    line.stations.resize(static_cast<std::size_t>(options.settings.stations));
    // The shift ends about now, and never after it: its length is what the
    // runs will take at most, a first run on each station and a generous
    // share of retests (one run in kFaultEvery meets a fault, a few more fail).
    const double perStation = std::ceil(static_cast<double>(options.settings.handsets) / options.settings.stations);
    const double shiftS = (perStation * 1.2 + 2.0) * (kTypicalRunS + options.settings.handlingS);
    line.start = std::chrono::system_clock::now() - std::chrono::seconds(static_cast<long long>(shiftS));

    CatchStopSignals();
    const auto began = std::chrono::steady_clock::now();
    std::vector<LineRun> runs = FirstRuns(options.settings);
    int handsets = 0, retests = 0;
    for (int pass = 1; !runs.empty() && !StopAsked(); ++pass) {
        (pass == 1 ? handsets : retests) += static_cast<int>(runs.size());
        runs = RunPass(line, runs);
    }
    RemoveWorkFolder(line);
    const double tookS = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    bool everyStationRan = !StopAsked();
    int total = 0, passed = 0;
    for (std::size_t s = 0; s < line.stations.size(); ++s) {
        const StationState& station = line.stations[s];
        std::printf("%-12s %4d runs, %4d passed, %3d failed, shift %.1f h%s\n", StationName(static_cast<int>(s) + 1).c_str(),
                    station.runs, station.passed, station.failed, station.clockS / 3600.0,
                    station.stopped ? ", stopped" : "");
        if (station.stopped) {
            std::cerr << "talvane line: " << StationName(static_cast<int>(s) + 1) << " could not run: " << station.why
                      << "\n";
            everyStationRan = false;
        }
        total += station.runs;
        passed += station.passed;
    }
    std::printf("talvane line: %d handsets on %d stations, %d runs (%d retests), %d passed; the records in %s "
                "(%.1f s)\n", handsets, options.settings.stations, total, retests, passed,
                PrintableStore(options.store).c_str(), tookS);
    return everyStationRan ? kLineRan : kLineNotRun;
}

}  // namespace

void AddSimulatedLineCommand(CLI::App& app, Program& program)
{
    CLI::App* command = app.add_subcommand(
        "line", "run a simulated production line: handsets through simulated stations, their records into the store");
    command->footer(
        "Each handset's run is a talvane demo --fast of its own, in virtual time, stamped on its station's shift\n"
        "clock (the line ends about now; a run takes its bus time and --handling); the stations run side by side,\n"
        "each its handsets one after another. A few runs meet a fault scenario of the simulated station; a handset\n"
        "that fails is retested on the next station (at most twice). --path-loss gives a station a loss on its RF\n"
        "path that its coupling table does not know, from its N-th run on: a worn cable, for drift to find.\n" +
        ExitTable(ExitOf::Line));
    const auto options = std::make_shared<LineOptions>();
    command->add_option("--stations", options->settings.stations, "how many stations")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    command->add_option("--handsets", options->settings.handsets, "how many handsets")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    command->add_option("--store", options->store,
                        "where the records go: a SQLite file or postgresql://USER@HOST:PORT/DB (default: "
                        "TALVANE_RESULTS, else talvane-results.db)");
    command->add_option("--path-loss", options->pathLosses,
                        "STATION=DB[@N]: from that station's N-th run on (default 1), DB of loss on its RF path, "
                        "such as 3=0.8@20; may be given for several stations");
    command->add_option("--product", options->settings.product, "the handsets' model")->capture_default_str();
    command->add_option("--handling", options->settings.handlingS,
                        "seconds of a station's clock between runs: the handset into the shielded box and out")
        ->check(CLI::Range(0.0, 3600.0))
        ->capture_default_str();
    command->add_option("--line-seed", options->settings.seed,
                        "the line's seed: the handsets' serials, the runs' seeds, which runs meet a fault")
        ->capture_default_str();
    command->callback([&app, &program, options] {
        RefuseProgramOptions(app, {"--address", "--sim", "--real-time", "--transcript", "--json", "--scenario", "--seed"});
        for (const std::string& text : options->pathLosses) {
            PathLossFrom parsed;
            std::string error;
            if (!ParsePathLoss(text, options->settings.stations, parsed, error))
                throw CLI::ValidationError("--path-loss", error);
            options->settings.pathLosses.push_back(parsed);
        }
        if (options->store.empty()) {
            const char* fromEnvironment = std::getenv("TALVANE_RESULTS");
            options->store = fromEnvironment && *fromEnvironment ? fromEnvironment : talvane_results::kDefaultStore;
        }
        program.status = RunLine(*options);
    });
}

}  // namespace talvane_cli
