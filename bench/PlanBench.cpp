// The demo plan in real time on the simulated tester, against its honest
// floor: what the tester itself takes over its messages and measurements and
// the time the plan holds the call, without the library's own sleeps (read
// through the sleep hook), which are what a station would want to lose; each
// variant of the library's set-up (the default, and pacing by the tester's
// status) is a row, and a variant is held to the default's verdicts and a
// share of its time. And the heap in use before and after 100 000 calls of
// the measured functions.
//
// The library binds one driver per process, and this program has bound the
// null driver, so the plan runs in a child: this program again, with
// --demo-plan-child, bound to the simulated bus.

#include "Harness.h"

#include <cli/demo/DemoPlan.h>
#include <cli/demo/Progress.h>
#include <cli/demo/Results.h>

#include <sim/bus/SimBus.h>
#include <sim/tester/SimTester.h>

#include <talvane/Hooks.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count: its allocator stands in for malloc's.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#ifndef TALVANE_SIMBUS_PATH
#error TALVANE_SIMBUS_PATH names the simulated bus library
#endif

namespace bench {
namespace {

constexpr int kDemoAddress = 4;
constexpr int kHeapCalls = 100000;

unsigned long long g_sleptMs = 0;

// Set for the smoke test, which runs each benchmark once only.
bool VirtualTime()
{
    const char* value = std::getenv("TALVANE_BENCH_VIRTUAL_TIME");
    return value && *value && *value != '0';
}

// Counts each sleep of the library and lets it pass on the bus: for real in
// real time, on the bus clock otherwise.
void CountedSleep(unsigned long milliseconds, int alertable, void* /*context*/)
{
    g_sleptMs += milliseconds;
    sim::bus::RecordSleep(milliseconds, alertable != 0);
}

// The bus clock, on which the library's paced waits keep their budgets.
unsigned long long BusClock(void* /*context*/) { return sim::bus::Now() * 1000ULL; }

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Nothing to set up: the library as a host finds it.
void DefaultSetUp() {}
// Every status wait of the library a poll at the library's default interval.
void PacedSetUp() { TalvaneSetStatusPacing(TALVANE_STATUS_PACING_DEFAULT); }

// The library's set-ups the plan runs under, one row each, in this order.
struct PlanVariant {
    const char* name;
    void (*setUp)();      // in the child, before the plan
    double mostOfDefault; // 0 for the default; else its most wall time as a share of the default's
};
const PlanVariant kPlanVariants[] = {
    {"demo plan, default", &DefaultSetUp, 0},
    {"demo plan, paced", &PacedSetUp, 0.9},
};

// The default row's figures, which the other variants are held to.
double g_defaultWallS = 0;
std::string g_defaultVerdicts;

// What the child reports on its one line of output.
struct PlanFigures {
    double waitS = 0;    // library sleeps and the call held
    double testerS = 0;  // the same plan in virtual time: the waits and the tester's own time
    double sleptS = 0;   // the library's sleeps in that run
    double heldS = 0;    // and the plan's holds
    double wallS = 0;
    double cpuS = 0;
    long rssKb = 0;
    int passed = 0;
    int failed = 0;
    std::string verdicts;  // one letter a result
};

// Runs the child and reads its line; false with the reason when it fails.
bool RunChild(std::size_t variant, PlanFigures& figures, std::string& error)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        error = "no pipe";
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        error = "no fork";
        return false;
    }
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        char self[] = "/proc/self/exe";
        char role[] = "--demo-plan-child";
        std::string which = std::to_string(variant);
        char* argv[] = {self, role, &which[0], nullptr};
        execv(self, argv);
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    char verdicts[128] = {};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(output.c_str(), "%lf %lf %lf %lf %lf %lf %ld %d %d %127s", &figures.waitS, &figures.testerS,
                    &figures.sleptS, &figures.heldS, &figures.wallS, &figures.cpuS, &figures.rssKb, &figures.passed,
                    &figures.failed, verdicts) != 10) {
        error = "the demo plan did not run: " + output;
        return false;
    }
    figures.verdicts = verdicts;
    return true;
}

std::string Seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", s);
    return text;
}

void DemoPlan(benchmark::State& state, std::size_t variant)
{
    for (auto _ : state) {
        PlanFigures figures;
        std::string error;
        if (!RunChild(variant, figures, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(figures.wallS);
        // The honest floor: the tester's own time and the plan's holds.
        const double floorS = figures.testerS - figures.sleptS;
        state.counters["tester_s"] = figures.testerS;
        state.counters["floor_s"] = floorS;
        state.counters["wait_s"] = figures.waitS;
        state.counters["cpu_s"] = figures.cpuS;
        state.counters["rss_MB"] = static_cast<double>(figures.rssKb) / 1024.0;
        const double ratio = floorS > 0 ? figures.wallS / floorS : 0;
        char ratioText[32];
        std::snprintf(ratioText, sizeof ratioText, "%.4f", ratio);
        char wall[128];
        std::snprintf(wall, sizeof wall, "%s wall (CPU %.3f s, %.1f MB resident, %d of %d passed)",
                      Seconds(figures.wallS).c_str(), figures.cpuS, static_cast<double>(figures.rssKb) / 1024.0,
                      figures.passed, figures.passed + figures.failed);
        char floor[160];
        std::snprintf(floor, sizeof floor, "%s: tester %s, holds %s (library sleeps %s more)",
                      Seconds(floorS).c_str(), Seconds(floorS - figures.heldS).c_str(),
                      Seconds(figures.heldS).c_str(), Seconds(figures.sleptS).c_str());
        // In virtual time (the smoke test) the waits take no time: only the
        // verdicts mean something. In real time the plan takes its time on
        // the tester, no more than 1 % over; a variant also keeps the
        // default's verdicts within its share of the default's time.
        const bool real = !VirtualTime();
        const PlanVariant& row = kPlanVariants[variant];
        char target[96];
        bool met = figures.failed == 0 && (!real || figures.wallS <= 1.01 * figures.testerS);
        if (row.mostOfDefault == 0) {
            g_defaultWallS = figures.wallS;
            g_defaultVerdicts = figures.verdicts;
            std::snprintf(target, sizeof target, "<= 1.01 x %s on the tester", Seconds(figures.testerS).c_str());
        } else {
            met = met && figures.verdicts == g_defaultVerdicts &&
                  (!real || figures.wallS <= row.mostOfDefault * g_defaultWallS);
            std::snprintf(target, sizeof target, "default's verdicts, <= %.2f x %s", row.mostOfDefault,
                          Seconds(g_defaultWallS).c_str());
        }
        AddRow({std::string(row.name) + (real ? ", real time" : ", virtual time"), wall, floor, real ? ratioText : "-",
                real ? target : "all passed", met});
    }
}

long long HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

void Heap(benchmark::State& state, const std::vector<Pair>* pairs)
{
    for (auto _ : state) {
        // Every object and buffer that lives on is made by the first call.
        for (const Pair& pair : *pairs) {
            pair.prepare();
            pair.talvane();
        }
        const long long before = HeapInUse();
        const int each = kHeapCalls / static_cast<int>(pairs->size());
        for (const Pair& pair : *pairs) {
            pair.prepare();
            for (int i = 0; i < each; ++i)
                pair.talvane();
        }
        const long long after = HeapInUse();
        state.counters["before_B"] = static_cast<double>(before);
        state.counters["after_B"] = static_cast<double>(after);
        char name[64];
        std::snprintf(name, sizeof name, "heap in use, %d calls", each * static_cast<int>(pairs->size()));
        char growth[32];
        std::snprintf(growth, sizeof growth, "%+lld B", after - before);
        AddRow({name, std::to_string(after) + " B after", std::to_string(before) + " B before", growth,
                "+0 B", after <= before});
    }
}

}  // namespace

void RegisterPlanAndHeap(const std::vector<Pair>& measured)
{
    for (std::size_t variant = 0; variant < std::size(kPlanVariants); ++variant)
        benchmark::RegisterBenchmark(kPlanVariants[variant].name, &DemoPlan, variant)
            ->Iterations(1)
            ->Repetitions(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("heap in use", &Heap, &measured)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
}

namespace {

// One run of the demo plan on a fresh simulated station.
struct PlanRun {
    double waitS = 0;  // the library's sleeps and the call held
    double sleptS = 0; // the library's sleeps alone
    double heldS = 0;  // the call held
    double busS = 0;   // the bus clock at the end
    double wallS = 0;
    double cpuS = 0;
    int passed = 0;
    int failed = 0;  // failed, without a result or not run; 1 more when not done
    std::string verdicts;  // P, F, N (no result), R (not run), a letter a result
};

PlanRun RunPlanOnce(bool real)
{
    sim::Scenario scenario;
    sim::ScenarioByName("normal", scenario);
    scenario.seed = 1;
    sim::bus::Reset();
    sim::bus::UseRealTime(real);
    auto tester = sim::AttachTester(scenario, kDemoAddress);
    g_sleptMs = 0;
    unsigned long long heldMs = 0;
    talvane_cli::PlanHooks hooks;
    hooks.handsetLevel = [&tester](long level) { tester->Model().state.gsmPowerLevel = level; };
    hooks.now = &sim::bus::Now;
    hooks.pass = [&heldMs](unsigned long milliseconds) {
        heldMs += milliseconds;
        sim::bus::Advance(milliseconds);
    };
    talvane_cli::Progress progress(false);

    PlanRun run;
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const talvane_cli::PlanOutcome outcome = talvane_cli::RunPlan(hooks, progress);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    run.cpuS = CpuSeconds() - cpuStart;
    run.wallS = wall.count();
    run.busS = static_cast<double>(sim::bus::Now()) / 1000.0;
    run.waitS = static_cast<double>(g_sleptMs + heldMs) / 1000.0;
    run.sleptS = static_cast<double>(g_sleptMs) / 1000.0;
    run.heldS = static_cast<double>(heldMs) / 1000.0;
    for (const talvane_cli::Result& result : outcome.results)
        run.verdicts += "PFNR"[static_cast<int>(result.state)];
    const talvane_cli::RunSummary summary = talvane_cli::Summarise(outcome.results);
    run.passed = summary.passed;
    run.failed = summary.failed + (outcome.done ? 0 : 1);
    sim::bus::Reset();
    return run;
}

// The most this process has held resident, in KiB. ru_maxrss would not do:
// Linux carries it over exec, so the child would report the benchmark
// program it was forked from. VmHWM belongs to the process image itself.
long PeakResidentKb()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    }
    std::fclose(status);
    return kb;
}

}  // namespace

int RunDemoPlanChild(const char* variant)
{
    const unsigned long which = variant ? std::strtoul(variant, nullptr, 10) : 0;
    if (which >= std::size(kPlanVariants))
        return 1;
    setenv("TALVANE_GPIB_LIBRARY", TALVANE_SIMBUS_PATH, 1);
    TalvaneSetSleepHook(&CountedSleep, nullptr);
    TalvaneSetClockHook(&BusClock, nullptr);
    kPlanVariants[which].setUp();
    // The plan in virtual time gives the tester's time: every wait of the
    // library and the plan, and what the tester takes over its messages and
    // measurements.
    PlanRun run = RunPlanOnce(false);
    const double testerS = run.busS;
    const double sleptS = run.sleptS;
    const double heldS = run.heldS;
    const std::string verdicts = run.verdicts;
    if (!VirtualTime())
        run = RunPlanOnce(true);
    std::printf("%.4f %.4f %.4f %.4f %.4f %.4f %ld %d %d %s\n", run.waitS, testerS, sleptS, heldS, run.wallS, run.cpuS,
                PeakResidentKb(), run.passed, run.failed, (run.verdicts.empty() ? std::string("-") : run.verdicts == verdicts ? verdicts : run.verdicts + "!").c_str());
    return 0;
}

}  // namespace bench
