// What the trace driver adds to a driver call: one query exchange (ibwrt of
// "*IDN?", ibrd of the reply) against a scripted tester on the simulated bus,
// called straight on the bus driver and through the trace driver in front of
// it, which forwards each call and appends its line to a trace file. The
// difference of the two figures is the cost of tracing a call pair.

#include <sim/bus/SimBus.h>

#include <common/CallingConvention.h>
#include <common/DynamicLibrary.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using IbWrt = int(TALVANE_DRIVER_CALL*)(int, const void*, long);
using IbRd = int(TALVANE_DRIVER_CALL*)(int, void*, long);
using IbDev = int(TALVANE_DRIVER_CALL*)(int, int, int, int, int, int);

const char kTraceFile[] = TALVANE_BENCH_TRACE_FILE;

void Exchange(benchmark::State& state, const char* driver)
{
    sim::bus::Reset();
    sim::bus::AttachScripted(4)->Answer("*IDN?", "TALVANE,SIMULATED TESTER,0,1.0\n");
    talvane_common::LibraryHandle library = talvane_common::LoadDriverLibrary(driver);
    if (!library) {
        state.SkipWithError("cannot load the driver");
        return;
    }
    auto ibdev = reinterpret_cast<IbDev>(talvane_common::FindDriverSymbol(library, "ibdev"));
    auto ibwrt = reinterpret_cast<IbWrt>(talvane_common::FindDriverSymbol(library, "ibwrt"));
    auto ibrd = reinterpret_cast<IbRd>(talvane_common::FindDriverSymbol(library, "ibrd"));
    const int ud = ibdev ? ibdev(0, 4, 0, 12, 1, 0) : -1;
    if (!ibwrt || !ibrd || ud < 1) {
        state.SkipWithError("the driver does not open the tester");
        return;
    }
    char reply[1024];
    std::size_t calls = 0;
    for (auto _ : state) {
        ibwrt(ud, "*IDN?", 5);
        benchmark::DoNotOptimize(ibrd(ud, reply, sizeof reply));
        if (++calls % 4096 == 0) {
            // Neither the transcript nor the trace may grow without end.
            state.PauseTiming();
            sim::bus::ClearTranscript();
            std::fclose(std::fopen(kTraceFile, "w"));
            state.ResumeTiming();
        }
    }
    sim::bus::Reset();
}

void BM_QueryUntraced(benchmark::State& state) { Exchange(state, TALVANE_SIMBUS_PATH); }

void BM_QueryTraced(benchmark::State& state)
{
    setenv("TALVANE_TRACE_TARGET", TALVANE_SIMBUS_PATH, 1);
    setenv("TALVANE_TRACE_FILE", kTraceFile, 1);
    Exchange(state, TALVANE_TRACE_DRIVER_PATH);
}

BENCHMARK(BM_QueryUntraced);
BENCHMARK(BM_QueryTraced);

}  // namespace
