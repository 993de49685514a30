// The demo plan in real time on the simulated tester, against the sum of the
// waits it makes (the library's sleeps, read through the sleep hook, and the
// time the plan holds the call); and the heap in use before and after 100 000
// calls of the measured functions.
//
// The library binds one driver per process, and this program has bound the
// null driver, so the plan runs in a child: this program again, with
// --demo-plan-child, bound to the simulated bus.

#include "Harness.h"

#include "DemoPlan.h"
#include "Progress.h"
#include "Results.h"

#include <SimBus.h>
#include <SimTester.h>

#include <talvane/Hooks.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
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
    simbus::RecordSleep(milliseconds, alertable != 0);
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// What the child reports on its one line of output.
struct PlanFigures {
    double waitS = 0;    // library sleeps and the call held
    double testerS = 0;  // the same plan in virtual time: the waits and the tester's own time
    double wallS = 0;
    double cpuS = 0;
    long rssKb = 0;
    int passed = 0;
    int failed = 0;
};

// Runs the child and reads its line; false with the reason when it fails.
bool RunChild(PlanFigures& figures, std::string& error)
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
        char* argv[] = {self, role, nullptr};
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
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(output.c_str(), "%lf %lf %lf %lf %ld %d %d", &figures.waitS, &figures.testerS, &figures.wallS,
                    &figures.cpuS, &figures.rssKb, &figures.passed, &figures.failed) != 7) {
        error = "the demo plan did not run: " + output;
        return false;
    }
    return true;
}

std::string Seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", s);
    return text;
}

void DemoPlan(benchmark::State& state)
{
    for (auto _ : state) {
        PlanFigures figures;
        std::string error;
        if (!RunChild(figures, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(figures.wallS);
        state.counters["tester_s"] = figures.testerS;
        state.counters["wait_s"] = figures.waitS;
        state.counters["cpu_s"] = figures.cpuS;
        state.counters["rss_MB"] = static_cast<double>(figures.rssKb) / 1024.0;
        const double ratio = figures.testerS > 0 ? figures.wallS / figures.testerS : 0;
        char ratioText[32];
        std::snprintf(ratioText, sizeof ratioText, "%.4f", ratio);
        char wall[128];
        std::snprintf(wall, sizeof wall, "%s wall (CPU %.3f s, %.1f MB resident, %d of %d passed)",
                      Seconds(figures.wallS).c_str(), figures.cpuS, static_cast<double>(figures.rssKb) / 1024.0,
                      figures.passed, figures.passed + figures.failed);
        char floor[96];
        std::snprintf(floor, sizeof floor, "%s on the tester (%s of sleeps and the call held)",
                      Seconds(figures.testerS).c_str(), Seconds(figures.waitS).c_str());
        // In virtual time (the smoke test) the waits take no time: only the
        // verdicts mean something.
        const bool real = !VirtualTime();
        AddRow({real ? "demo plan, real time" : "demo plan, virtual time", wall, floor, real ? ratioText : "-",
                real ? "<= 1.01" : "all passed", figures.failed == 0 && (!real || ratio <= 1.01)});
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
    benchmark::RegisterBenchmark("demo plan, real time", &DemoPlan)->Iterations(1)->Repetitions(1)->UseManualTime()->Unit(
        benchmark::kSecond);
    benchmark::RegisterBenchmark("heap in use", &Heap, &measured)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
}

namespace {

// One run of the demo plan on a fresh simulated station.
struct PlanRun {
    double waitS = 0;  // the library's sleeps and the call held
    double busS = 0;   // the bus clock at the end
    double wallS = 0;
    double cpuS = 0;
    int passed = 0;
    int failed = 0;  // failed, without a result or not run; 1 more when not done
};

PlanRun RunPlanOnce(bool real)
{
    sim::Scenario scenario;
    sim::ScenarioByName("normal", scenario);
    scenario.seed = 1;
    simbus::Reset();
    simbus::UseRealTime(real);
    auto tester = sim::AttachTester(scenario, kDemoAddress);
    g_sleptMs = 0;
    unsigned long long heldMs = 0;
    talvane_cli::PlanHooks hooks;
    hooks.handsetLevel = [&tester](long level) { tester->Model().state.gsmPowerLevel = level; };
    hooks.now = &simbus::Now;
    hooks.pass = [&heldMs](unsigned long milliseconds) {
        heldMs += milliseconds;
        simbus::Advance(milliseconds);
    };
    talvane_cli::Progress progress(false);

    PlanRun run;
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const talvane_cli::PlanOutcome outcome = talvane_cli::RunPlan(hooks, progress);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    run.cpuS = CpuSeconds() - cpuStart;
    run.wallS = wall.count();
    run.busS = static_cast<double>(simbus::Now()) / 1000.0;
    run.waitS = static_cast<double>(g_sleptMs + heldMs) / 1000.0;
    const talvane_cli::RunSummary summary = talvane_cli::Summarise(outcome.results);
    run.passed = summary.passed;
    run.failed = summary.failed + (outcome.done ? 0 : 1);
    simbus::Reset();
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

int RunDemoPlanChild()
{
    setenv("TALVANE_GPIB_LIBRARY", TALVANE_SIMBUS_PATH, 1);
    TalvaneSetSleepHook(&CountedSleep, nullptr);
    // The plan in virtual time gives the tester's time: every wait of the
    // library and the plan, and what the tester takes over its measurements.
    PlanRun run = RunPlanOnce(false);
    const double testerS = run.busS;
    if (!VirtualTime())
        run = RunPlanOnce(true);
    std::printf("%.4f %.4f %.4f %.4f %ld %d %d\n", run.waitS, testerS, run.wallS, run.cpuS, PeakResidentKb(),
                run.passed, run.failed);
    return 0;
}

}  // namespace bench
