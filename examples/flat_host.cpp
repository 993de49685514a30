// flat_host: a host program that drives the tester through the flat functions
// in the order of a non-signalling calibration station: connect, drain the
// error queue, choose band and signal, set the level, tune generator and
// analyser, measure, ask the identity, disconnect. It prints each call with its
// result.
//
// Several flat functions give a fixed result whatever the tester answered;
// those are checked, the others (connect aside) are only printed.
// Exit status: 0 when every call ran and each fixed result was as documented,
// 1 when one was not, 2 when the tester could not be opened (no GPIB driver or
// board: set TALVANE_GPIB_LIBRARY to choose a driver library).
// With --dry-run the library's waits are counted instead of slept, for a quick
// pass over a simulated bus.

#include <talvane/TalvaneDLL.h>

#include <cstdio>
#include <cstring>

namespace {

int g_unexpected = 0;
unsigned long g_waitedMs = 0;

void CountWait(unsigned long milliseconds, int /*alertable*/, void* /*context*/) { g_waitedMs += milliseconds; }

void Show(const char* call, int result) { std::printf("%-36s -> %d\n", call, result); }

// A call whose result the library fixes: anything else is a fault worth a non-zero exit.
void Expect(const char* call, int result, int documented)
{
    if (result == documented) {
        Show(call, result);
        return;
    }
    std::printf("%-36s -> %d, expected %d\n", call, result, documented);
    ++g_unexpected;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool dryRun = argc > 1 && std::strcmp(argv[1], "--dry-run") == 0;
    if (dryRun)
        TalvaneSetSleepHook(&CountWait, nullptr);

    const bool connected = GpibConnect();
    Show("GpibConnect()", connected);
    if (!connected) {
        std::printf("cannot open the tester at GPIB address 4\n");
        return 2;
    }

    Show("GpibReset()", GpibReset());  // true once the error queue reported "No error"
    Expect("GpibBandSet(0)  E-GSM 900", GpibBandSet(0), 1);
    Expect("GpibTestFunction(1)  bursts", GpibTestFunction(1), 1);
    Expect("GpibCellPower(-60)", GpibCellPower(-60), 0);
    Expect("GpibRfGenFreq(37, offset, up)", GpibRfGenFreq(37, true, false), 1);
    Expect("GpibRfAnalFreq(37)", GpibRfAnalFreq(37), 1);
    Expect("GpibTxPwrSetting()", GpibTxPwrSetting(), 1);

    float power = 0.0f;
    Expect("GpibTxPwrMeasure(20, &power)", GpibTxPwrMeasure(20, &power), 0);
    std::printf("    transmit power %.2f dBm\n", static_cast<double>(power));
    float frequencyError = 0.0f;
    Expect("GpibTxPhaseMeasure(&error)", GpibTxPhaseMeasure(&frequencyError), 0);
    std::printf("    frequency error %.2f\n", static_cast<double>(frequencyError));

    Show("GpibWrite(\"*IDN?\")", GpibWrite("*IDN?"));
    char identity[101] = {};
    const bool read = GpibRead(identity, sizeof identity);
    Show("GpibRead(identity, 101)", read);
    if (read)
        std::printf("    identity %s", identity);

    Expect("GpibDisConnect()", GpibDisConnect(), 1);

    if (g_unexpected != 0) {
        std::printf("%d call(s) did not give their documented result\n", g_unexpected);
        return 1;
    }
    if (dryRun)
        std::printf("the library waited %lu ms\n", g_waitedMs);
    std::printf("every call ran; fixed results as documented\n");
    return 0;
}
