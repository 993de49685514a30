// The line's figures over a store of 1 000 000 measurements (17 544 runs of
// 57 measured values, 8 stations, retests among them): yield and Cpk through
// the store's scan into LineFigures, each against the same aggregate written
// as SQL and run by SQLite on the same file; and the program's page of that
// store, its time, its size and the program's memory, as `talvane results
// page` runs it.

#include "Harness.h"

#include <results/Figures.h>
#include <results/Store.h>

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#ifndef TALVANE_PROGRAM_PATH
#error TALVANE_PROGRAM_PATH names the talvane program
#endif

namespace bench {
namespace {

constexpr int kMeasurements = 57;
constexpr int kStations = 8;
// 17 544 runs of 57: 1 000 008 measurements. The smoke run (virtual time)
// takes a small store: it only keeps the cases running.
int Runs() { return std::getenv("TALVANE_BENCH_VIRTUAL_TIME") ? 400 : 17544; }

std::string g_path;
std::unique_ptr<talvane_results::Store> g_store;
sqlite3* g_db = nullptr;

void RemoveStore()
{
    g_store.reset();
    if (g_db)
        sqlite3_close(g_db);
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((g_path + suffix).c_str());
}

std::string Uuid(std::mt19937_64& random)
{
    char text[40];
    const unsigned long long a = random(), b = random();
    std::snprintf(text, sizeof text, "%08llx-%04llx-4%03llx-8%03llx-%012llx", a >> 32, (a >> 16) & 0xffff,
                  a & 0xfff, (b >> 48) & 0xfff, b & 0xffffffffffffULL);
    return text;
}

// Builds the store once, as stations write it: one record a transaction.
void PrepareLine()
{
    if (g_store)
        return;
    g_path = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
             "/talvane-line-bench-" + std::to_string(getpid()) + ".db";
    std::atexit(&RemoveStore);
    auto writer = talvane_results::Store::Open(g_path);
    std::mt19937_64 random(1);
    std::normal_distribution<double> noise(0.0, 1.0);
    const auto start = std::chrono::system_clock::now() - std::chrono::hours(8);
    const int runs = Runs();
    for (int i = 0; i < runs; ++i) {
        const int station = i % kStations;
        // One run in 50 is a retest of the handset before it.
        const int handset = i - i / 50;
        nlohmann::json results = nlohmann::json::array();
        bool passed = true;
        for (int m = 0; m < kMeasurements; ++m) {
            const double value = 10.0 + m + noise(random) * 0.5 + (station == 3 ? 0.3 : 0.0);
            const bool ok = value >= 8.0 + m && value <= 12.0 + m;
            passed = passed && ok;
            char name[32];
            std::snprintf(name, sizeof name, "measurement_%02d", m);
            results.push_back({{"name", name}, {"result", ok ? "pass" : "fail"}, {"value", value}, {"unit", "dB"},
                               {"limits", {{"low", 8.0 + m}, {"high", 12.0 + m}}}, {"limit_source", nullptr},
                               {"time_s", 0.01}, {"error", nullptr}});
        }
        const auto when = start + std::chrono::seconds(i * 8 * 3600 / runs);
        const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S+00:00", &utc);
        const nlohmann::json record = {
            {"schema", 2}, {"id", Uuid(random)}, {"timestamp", stamp}, {"library", "1.0.0.1"},
            {"station", "simulated"}, {"station_name", "bench-" + std::to_string(station + 1)},
            {"product", "TX-900"}, {"handset_serial", "SN" + std::to_string(1000000 + handset)},
            {"tester", "T"}, {"clock", "bus"}, {"result", passed ? "pass" : "fail"}, {"done", true},
            {"tester_s", 28.0}, {"wall_s", 0.01},
            {"limit_set", {{"name", "gsm-conformance"}, {"version", "1"}, {"sha256", std::string(64, '0')}}},
            {"results", results}};
        writer->Add(record.dump(), "");
    }
    writer.reset();
    g_store = talvane_results::Store::Open(g_path, talvane_results::Access::ReadOnly);
    if (sqlite3_open_v2(g_path.c_str(), &g_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "talvane_bench: %s: %s\n", g_path.c_str(), sqlite3_errmsg(g_db));
        std::exit(2);
    }
}

// Every row of the statement stepped through, its columns read.
double StepAll(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(g_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "talvane_bench: %s\n", sqlite3_errmsg(g_db));
        std::exit(2);
    }
    double sum = 0;
    while (sqlite3_step(statement) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            sum += sqlite3_column_double(statement, c);
    sqlite3_finalize(statement);
    return sum;
}

void YieldFigures()
{
    talvane_results::LineFigures figures({}, talvane_results::Wanted{true, false, false, false, false});
    figures.ScanFrom(*g_store);
    benchmark::DoNotOptimize(figures.YieldFigure());
}

// The yield in SQL: the counted runs, each serial's first run ever and its
// last, the runs left out, and the runs and passes by hour.
void YieldSqlite()
{
    double sum = StepAll(
        "WITH c AS (SELECT key, time_us, handset_serial AS s, result = 'pass' AS p FROM runs"
        "  WHERE done = 1 AND result <> 'stopped' AND handset_serial IS NOT NULL),"
        " o AS (SELECT s, p, row_number() OVER (PARTITION BY s ORDER BY time_us, key) AS first,"
        "  row_number() OVER (PARTITION BY s ORDER BY time_us DESC, key DESC) AS last FROM c)"
        " SELECT (SELECT count(*) FROM c), (SELECT count(DISTINCT s) FROM c),"
        "  (SELECT sum(p) FROM o WHERE first = 1), (SELECT sum(p) FROM o WHERE last = 1),"
        "  (SELECT count(*) FROM runs WHERE done = 0 OR result = 'stopped'),"
        "  (SELECT count(*) FROM runs WHERE done = 1 AND result <> 'stopped' AND handset_serial IS NULL)");
    sum += StepAll(
        "SELECT time_us / 3600000000, count(*), sum(result = 'pass') FROM runs"
        " WHERE done = 1 AND result <> 'stopped' AND handset_serial IS NOT NULL GROUP BY 1");
    benchmark::DoNotOptimize(sum);
}

void CpkFigures()
{
    talvane_results::LineFigures figures({}, talvane_results::Wanted{false, true, false, false, false});
    figures.ScanFrom(*g_store);
    benchmark::DoNotOptimize(figures.Cpk());
}

// Cpk's sums in SQL: per limit set, measurement and limits, the count, the
// mean and the sum of squares, from which s, Cp and Cpk follow.
void CpkSqlite()
{
    benchmark::DoNotOptimize(StepAll(
        "SELECT r.limit_set_name, r.limit_set_version, e.name, e.low, e.high, count(e.value), avg(e.value),"
        " sum(e.value * e.value) FROM entries e JOIN runs r ON r.key = e.run_key WHERE e.value IS NOT NULL"
        " GROUP BY 1, 2, 3, 4, 5"));
}

struct ChildFigures {
    double wallS = 0;
    long rssKb = 0;
    int status = -1;
};

// The program run as a station's operator runs it; its wall time and peak
// resident memory.
ChildFigures RunProgram(std::initializer_list<const char*> arguments)
{
    std::vector<char*> argv{const_cast<char*>(TALVANE_PROGRAM_PATH)};
    for (const char* argument : arguments)
        argv.push_back(const_cast<char*>(argument));
    argv.push_back(nullptr);
    ChildFigures figures;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (!freopen("/dev/null", "w", stdout))
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    figures.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.rssKb = usage.ru_maxrss;
    figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return figures;
}

void ProgramRows(benchmark::State& state)
{
    PrepareLine();
    const std::string page = g_path + ".html";
    ChildFigures shown;
    for (auto _ : state) {
        shown = RunProgram({"results", "--store", g_path.c_str(), "page", page.c_str()});
        state.SetIterationTime(shown.wallS);
    }
    struct stat info {};
    const long long bytes = stat(page.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
    std::remove(page.c_str());
    const ChildFigures yield = RunProgram({"results", "--store", g_path.c_str(), "yield"});
    const ChildFigures cpk = RunProgram({"results", "--store", g_path.c_str(), "cpk"});
    if (shown.status != 0 || yield.status != 0 || cpk.status != 0) {
        state.SkipWithError("talvane results failed");
        return;
    }
    state.counters["page_s"] = shown.wallS;
    state.counters["page_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["page_rss_MB"] = static_cast<double>(shown.rssKb) / 1024.0;
    // The table takes the figures of the first repetition.
    static bool rowsAdded = false;
    if (rowsAdded)
        return;
    rowsAdded = true;
    char text[64];
    const std::string what = std::to_string(Runs() * kMeasurements) + " measurements";
    std::snprintf(text, sizeof text, "%.2f s", shown.wallS);
    AddRow({"results page, " + what + ": time", text, "-", "-", "<= 2 s", shown.wallS <= 2.0});
    std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / 1e6);
    AddRow({"results page: its size", text, "-", "-", "<= 5 MB", bytes >= 0 && bytes <= 5 * 1000 * 1000});
    for (const auto& [name, figures] : {std::pair{"page", shown}, {"yield", yield}, {"cpk", cpk}}) {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(figures.rssKb) / 1024.0);
        AddRow({std::string("results ") + name + ": the program's memory", text, "-", "-", "<= 64 MB",
                figures.rssKb <= 64 * 1024});
    }
}

}  // namespace

void RegisterLineCases()
{
    Register({"results yield, 1 M measurements", &PrepareLine, &YieldFigures, &YieldSqlite, 1.5, 0});
    Register({"results cpk, 1 M measurements", &PrepareLine, &CpkFigures, &CpkSqlite, 1.5, 0});
    benchmark::RegisterBenchmark("results page, 1 M measurements", &ProgramRows)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace bench
