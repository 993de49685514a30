// The flat functions against their floors: the same driver calls made
// directly, the reply read with atof.

#include "Harness.h"

#include <talvane/Flat.h>

#include <cstdlib>

namespace bench {
namespace {

constexpr int kReadCount = 100;  // what a plain read of the library asks for
char g_reply[kReadCount + 1];    // stays NUL-terminated: every reply is the same

void Open() { GpibConnect(); }

void PrepareIdentity()
{
    Open();
    SetReply("TALVANE,SIMULATED TESTER,0,1.0\n");
}

void WriteRead()
{
    GpibWrite("*IDN?");
    GpibRead(g_reply, kReadCount);
    benchmark::DoNotOptimize(g_reply);
}

void WriteReadFloor()
{
    Driver().ibwrt(kDescriptor, "*IDN?", 5);
    Driver().ibrd(kDescriptor, g_reply, kReadCount);
    benchmark::DoNotOptimize(g_reply);
}

void PrepareNumber()
{
    Open();
    SetReply("-1.2346E+01\n");
}

void TxPower()
{
    float power = 0;
    GpibTxPwrMeasure(10, &power);
    benchmark::DoNotOptimize(power);
}

void TxPowerFloor()
{
    Driver().ibwrt(kDescriptor, "CONF:MEAS:LEV:EXP 10", 20);
    Driver().ibwrt(kDescriptor, "MEAS:ARR:RFTX:FPOW 10", 21);
    Driver().ibwrt(kDescriptor, "CALC:MAV?", 9);
    Driver().ibrd(kDescriptor, g_reply, kReadCount);
    float power = static_cast<float>(std::atof(g_reply));
    benchmark::DoNotOptimize(power);
}

void TxPhase()
{
    float phase = 0;
    GpibTxPhaseMeasure(&phase);
    benchmark::DoNotOptimize(phase);
}

void TxPhaseFloor()
{
    Driver().ibwrt(kDescriptor, ":MEAS:RFTX:FREQ?", 16);
    Driver().ibrd(kDescriptor, g_reply, kReadCount);
    float phase = static_cast<float>(std::atof(g_reply));
    benchmark::DoNotOptimize(phase);
}

}  // namespace

void RegisterFlatCases()
{
    Register({"GpibWrite + GpibRead", &PrepareIdentity, &WriteRead, &WriteReadFloor, 2.0, 1000});
    Register({"GpibTxPwrMeasure", &PrepareNumber, &TxPower, &TxPowerFloor, 2.0, 1000});
    Register({"GpibTxPhaseMeasure", &PrepareNumber, &TxPhase, &TxPhaseFloor, 2.0, 1000});
}

}  // namespace bench
