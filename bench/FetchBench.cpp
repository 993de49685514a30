// One full averaged GSM transmitter fetch (Func_GetGSMTx_All: the array
// measurement, the error queue, the averaged values) against a scripted tester
// on the simulated bus. The sleep hook takes the waits and lets no time pass,
// so the figure is the library's own cost per fetch.

#include <talvane/Hooks.h>
#include <talvane/TalvaneDLL.h>

#include <SimBus.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

void NoSleep(unsigned long /*milliseconds*/, int /*alertable*/, void* /*context*/) {}

// The 19 averaged values of a GSM transmitter array, i + 0.5 in field i.
std::string Averages()
{
    std::string reply;
    for (int i = 0; i < 19; ++i)
        reply += (i > 0 ? "," : "") + std::to_string(i) + ".5";
    return reply + "\n";
}

void BM_GetGSMTxAll(benchmark::State& state)
{
    setenv("TALVANE_GPIB_LIBRARY", TALVANE_SIMBUS_PATH, 0);
    simbus::Reset();
    TalvaneSetSleepHook(&NoSleep, nullptr);
    simbus::AttachScripted(4)
        ->Answer("*IDN?", "SIM,4400\n")
        .Answer(":MEAS:ARR:RFTX:ALL? 10", "0\n")
        .Answer(":SYST:ERR?", "0,\"No error\"\n")
        .Answer(":CALC:MAV?", Averages());
    CGpibManager* manager = TalvaneCreateGpibManager();
    {
        GSMWT4400 gsm(manager);
        if (gsm.Func_Connect(0) != 1) {
            state.SkipWithError("the simulated tester does not answer");
        } else {
            for (auto _ : state) {
                int pvt = 0;
                float power = 0, phase = 0, frequency = 0;
                if (gsm.Func_GetGSMTx_All(&pvt, &power, &phase, &frequency) != 1) {
                    state.SkipWithError("the fetch failed");
                    break;
                }
                benchmark::DoNotOptimize(power);
                simbus::ClearTranscript();  // the transcript would grow with every fetch
            }
        }
    }
    TalvaneDestroyGpibManager(manager);
    simbus::Reset();
}

BENCHMARK(BM_GetGSMTxAll);

}  // namespace
