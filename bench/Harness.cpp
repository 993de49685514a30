// The benchmark program: binds the library to the null driver, runs every
// pair and the rows of the demo plan and the heap, then prints one table with
// the ratio of each case to its floor.

#include "Harness.h"

#include <talvane/Hooks.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#ifndef TALVANE_NULLGPIB_PATH
#error TALVANE_NULLGPIB_PATH names the null driver library
#endif

namespace bench {
namespace {

std::vector<Pair>& Pairs()
{
    static std::vector<Pair> pairs;
    return pairs;
}

// Filled by AddRow while the benchmarks run and read by PrintTable after them, so the rows keep
// the order in which the cases ran.
std::vector<Row>& Rows()
{
    static std::vector<Row> rows;
    return rows;
}

// Looks up one entry point and ends the program with status 2 if it is absent, so the callers need
// no null checks. The handle is tested first because glibc's dlsym takes a null handle as
// RTLD_DEFAULT and would search the whole process.
template <typename Fn>
Fn Symbol(void* library, const char* name)
{
    void* symbol = library ? dlsym(library, name) : nullptr;
    if (!symbol) {
        std::fprintf(stderr, "talvane_bench: %s not found in %s\n", name, TALVANE_NULLGPIB_PATH);
        std::exit(2);
    }
    return reinterpret_cast<Fn>(symbol);
}

void NoSleep(unsigned long /*milliseconds*/, int /*alertable*/, void* /*context*/) {}

std::string TakeLog()
{
    // Static, so each call overwrites it; the text is returned as a copy. At most 16383 bytes of a
    // log fit.
    static char log[16384];
    Driver().takeLog(log, sizeof log);
    return log;
}

// The calls of one pass of fn, as the recording driver logs them.
std::string CallsOf(void (*fn)())
{
    // Recording is on for this one pass only, so the timed loops do not pay for the logging.
    Driver().record(1);
    fn();
    std::string log = TakeLog();
    Driver().record(0);
    return log;
}

// Prepares the pair and checks that the library and the floor make the same
// driver calls; false, with the benchmark marked as failed, when they do not.
bool Ready(const Pair& pair, benchmark::State& state)
{
    // One prepare serves both passes: the floor relies on the descriptor that the library's open
    // obtained here. A pair that makes no driver calls gives two empty logs, which match.
    pair.prepare();
    const std::string library = CallsOf(pair.talvane);
    const std::string floor = CallsOf(pair.floor);
    if (library != floor) {
        std::fprintf(stderr, "%s: the library made\n%sthe floor made\n%s", pair.name, library.c_str(), floor.c_str());
        state.SkipWithError("the library and its floor make different driver calls");
        return false;
    }
    return true;
}

// The benchmark library may call this several times while it settles the iteration count, and
// Ready runs anew each time, outside the timed loop.
void RunPair(benchmark::State& state, const Pair* pair, bool floor)
{
    if (!Ready(*pair, state)) {
        for (auto _ : state) {
        }
        return;
    }
    // Chosen before the loop, so both sides pay for the same indirect call and nothing else.
    void (*const work)() = floor ? pair->floor : pair->talvane;
    for (auto _ : state)
        work();
}

// Collects each benchmark's time per iteration (the median when repeated)
// while the console reporter prints as usual: in colour on a terminal only,
// so that a log or CI's output holds no escape codes.
class TableReporter : public benchmark::ConsoleReporter {
public:
    TableReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The run name carries no aggregate suffix, so the repetitions and their median share
            // one key, the one PrintTable builds.
            const std::string name = run.run_name.str();
            if (run.error_occurred) {
                m_failed = true;
                m_errors[name] = true;
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            // Single runs overwrite each other until a median arrives, which then stays.
            // Repetitions of 10, 12 and 11 ns leave 11 from the last run, then the median replaces
            // it.
            if (median || !m_median.count(name)) {
                m_ns[name] = run.GetAdjustedCPUTime();
                if (median)
                    m_median[name] = true;
            }
        }
    }
    bool Failed() const { return m_failed; }
    bool Has(const std::string& name) const { return m_ns.count(name) != 0; }
    // Throws for a name without a time, so ask Has first.
    double Ns(const std::string& name) const { return m_ns.at(name); }

private:
    std::map<std::string, double> m_ns;
    std::map<std::string, bool> m_median;
    std::map<std::string, bool> m_errors;
    bool m_failed = false;
};

// The unit is chosen before rounding: 850 gives "850 ns", 1000 gives "1.00 us", and 999.6 still
// prints as "1000 ns".
std::string Duration(double ns)
{
    char text[32];
    if (ns < 1e3)
        std::snprintf(text, sizeof text, "%.0f ns", ns);
    else if (ns < 1e6)
        std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
    else
        std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
    return text;
}

void PrintTable(const TableReporter& reporter)
{
    std::printf("\n| case | talvane | floor | ratio | target | |\n|---|---|---|---|---|---|\n");
    for (const Pair& pair : Pairs()) {
        const std::string library = std::string(pair.name) + "/talvane";
        const std::string floor = std::string(pair.name) + "/floor";
        // A filter on the command line or a failed run can leave either side without a time; no
        // ratio exists then, so the pair gets no line.
        if (!reporter.Has(library) || !reporter.Has(floor))
            continue;
        const double ns = reporter.Ns(library);
        const double floorNs = reporter.Ns(floor);
        const double ratio = floorNs > 0 ? ns / floorNs : 0;
        bool met = ratio <= pair.maxRatio;
        char target[64];
        // Both limits must hold when an excess is set. With 2.0 and 1000 ns, 3500 ns against a
        // floor of 2000 has a ratio of 1.75 but is 1500 over, so it is missed.
        if (pair.maxExcessNs > 0) {
            met = met && ns - floorNs <= pair.maxExcessNs;
            std::snprintf(target, sizeof target, "<= %.1f, <= +%s", pair.maxRatio, Duration(pair.maxExcessNs).c_str());
        } else {
            std::snprintf(target, sizeof target, "<= %.1f", pair.maxRatio);
        }
        std::printf("| %s | %s | %s | %.2f | %s | %s |\n", pair.name, Duration(ns).c_str(), Duration(floorNs).c_str(),
                    ratio, target, met ? "met" : "MISSED");
    }
    for (const Row& row : Rows())
        std::printf("| %s | %s | %s | %s | %s | %s |\n", row.name.c_str(), row.talvane.c_str(), row.floor.c_str(),
                    row.ratio.c_str(), row.target.c_str(), row.met ? "met" : "MISSED");
    std::fflush(stdout);
}

}  // namespace

// Loads the null driver on first use and never closes it, so the pointers last as long as the
// process. The library is pointed at the same path, which lets a reply set here reach the
// library's own reads.
const NullDriver& Driver()
{
    static const NullDriver driver = [] {
        void* library = dlopen(TALVANE_NULLGPIB_PATH, RTLD_NOW | RTLD_LOCAL);
        NullDriver d{};
        d.ibwrt = Symbol<int (*)(int, const void*, long)>(library, "ibwrt");
        d.ibrd = Symbol<int (*)(int, void*, long)>(library, "ibrd");
        d.ibwait = Symbol<int (*)(int, int)>(library, "ibwait");
        // The address of a variable, not of a function: the floors read the byte count through it
        // after each read.
        d.ibcntl = Symbol<const volatile long*>(library, "user_ibcntl");
        d.setReply = Symbol<NullGpibSetReply>(library, NULLGPIB_SET_REPLY);
        d.record = Symbol<NullGpibRecord>(library, NULLGPIB_RECORD);
        d.takeLog = Symbol<NullGpibTakeLog>(library, NULLGPIB_TAKE_LOG);
        return d;
    }();
    return driver;
}

void SetReply(const std::string& bytes) { Driver().setReply(bytes.data(), static_cast<long>(bytes.size())); }

// Fields(2) gives "-1.2346E+01,-1.2346E+01" and 0 gives an empty string. The closing newline is
// left to the caller.
std::string Fields(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += i > 0 ? ",-1.2346E+01" : "-1.2346E+01";
    return text;
}

// Copies the pair but not its name, which must outlive the run; the cases pass string literals.
void Register(const Pair& pair)
{
    Pairs().push_back(pair);
}

void AddRow(const Row& row) { Rows().push_back(row); }

}  // namespace bench

int main(int argc, char** argv)
{
    // Must come before the null driver is set up and before the benchmark flags are parsed: the
    // child binds the simulated bus instead, and its arguments are not benchmark flags.
    if (argc > 1 && std::strcmp(argv[1], "--demo-plan-child") == 0)
        return bench::RunDemoPlanChild(argc > 2 ? argv[2] : nullptr);

    // Bound on the library's first bus call, so set before any case runs.
    setenv("TALVANE_GPIB_LIBRARY", TALVANE_NULLGPIB_PATH, 1);
    TalvaneSetSleepHook(&bench::NoSleep, nullptr);

    bench::RegisterSplitCases();
    // The two counts mark off the flat and member cases, so the order of these registrations
    // matters: the splitters before them and the line cases after them stay out of the heap row.
    const size_t splitters = bench::Pairs().size();
    bench::RegisterFlatCases();
    bench::RegisterMemberCases();
    const size_t libraryCases = bench::Pairs().size();
#ifdef TALVANE_LINE_BENCH
    bench::RegisterLineCases();
#endif
    // A copy with static storage, because the heap benchmark keeps its address and reads it during
    // the run.
    static const std::vector<bench::Pair> measured(bench::Pairs().begin() + static_cast<long>(splitters),
                                                   bench::Pairs().begin() + static_cast<long>(libraryCases));
    // Pointers into the list stay valid: it is complete before they are taken.
    for (const bench::Pair& pair : bench::Pairs()) {
        // The suffixes must match those in PrintTable, or the pair drops out of the table.
        benchmark::RegisterBenchmark((std::string(pair.name) + "/talvane").c_str(), &bench::RunPair, &pair, false);
        benchmark::RegisterBenchmark((std::string(pair.name) + "/floor").c_str(), &bench::RunPair, &pair, true);
    }
    bench::RegisterPlanAndHeap(measured);

    // Takes the flags it knows out of argv, so whatever remains is an unknown argument and ends
    // the program with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bench::PrintTable(reporter);
    // Only a benchmark that reported an error fails the program; a missed target shows in the
    // table but leaves the status at 0.
    return reporter.Failed() ? 1 : 0;
}
