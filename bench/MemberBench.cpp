// The measurement members of GSMWT4400 and CTalvaneTool against their floors:
// the same driver calls made directly, the fields that the member hands back
// read with atof from the reply.

#include "Harness.h"

#include <talvane/TalvaneDLL.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace bench {
namespace {

constexpr int kReplyCount = 1024;  // the read count of the transmitter members
constexpr int kReadCount = 100;    // a plain read
char g_reply[kReplyCount + 1];

// The driver over a manager of its own, as a host builds it; the tool.
GSMWT4400& Gsm()
{
    static std::unique_ptr<CGpibManager, void (*)(CGpibManager*)> manager(TalvaneCreateGpibManager(),
                                                                          &TalvaneDestroyGpibManager);
    static GSMWT4400 gsm(manager.get());
    return gsm;
}

CTalvaneTool& Tool()
{
    static CTalvaneTool tool;
    return tool;
}

void Query(const char* line)
{
    Driver().ibwrt(kDescriptor, line, static_cast<long>(std::strlen(line)));
    Driver().ibwait(kDescriptor, 0);
    Driver().ibrd(kDescriptor, g_reply, kReplyCount);
    g_reply[*Driver().ibcntl - 1] = '\0';  // the terminator
}

void Read()
{
    Driver().ibrd(kDescriptor, g_reply, kReadCount);
    g_reply[*Driver().ibcntl] = '\0';
}

// The number of field i of the reply in g_reply.
double FieldValue(int i)
{
    const char* p = g_reply;
    for (; i > 0; --i)
        p = std::strchr(p, ',') + 1;
    return std::atof(p);
}

void PrepareGsm(int fields)
{
    Gsm().Func_Connect(0);
    SetReply(Fields(fields) + "\n");
}

// Func_RfTxMeasurements: the 19 results of the GSM transmitter array.
void PrepareRfTx() { PrepareGsm(19); }

void RfTx()
{
    double r[19] = {};
    int pvt = 0;
    Gsm().Func_RfTxMeasurements(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &pvt, &r[7], &r[8], &r[9], &r[10],
                                &r[11], &r[12], &r[13], &r[14], &r[15], &r[16], &r[17], &r[18]);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(pvt);
}

void RfTxFloor()
{
    Driver().ibwrt(kDescriptor, ":MEAS:ARR:RFTX:ALL? 10", 22);
    Query(":CALC:MAV?");
    double r[19];
    const char* p = g_reply;
    for (int i = 0; i < 19; ++i) {
        r[i] = std::atof(p);
        p = std::strchr(p, ',') + 1;
    }
    benchmark::DoNotOptimize(r);
}

// Func_GetOrfs, EGPRS form: modulation and switching of slot group 1.
void PrepareOrfs() { PrepareGsm(23); }

void Orfs()
{
    float switching[4] = {};
    float modulation[4] = {};
    Gsm().Func_GetOrfs(switching, modulation);
    benchmark::DoNotOptimize(switching);
    benchmark::DoNotOptimize(modulation);
}

void OrfsFloor()
{
    float switching[4];
    float modulation[4];
    Driver().ibwrt(kDescriptor, ":MEAS:EGPR:ARR:RFSP:ACPM:MOD 10", 31);
    Query(":CALC:MAV?");
    const int modulationFields[4] = {15, 7, 16, 6};
    for (int i = 0; i < 4; ++i)
        modulation[i] = static_cast<float>(FieldValue(modulationFields[i]));
    Driver().ibwrt(kDescriptor, ":MEAS:EGPR:ARR:RFSP:ACPM:TRAN 10", 32);
    Query(":CALC:MMAX?");
    const int switchingFields[4] = {16, 10, 19, 7};
    for (int i = 0; i < 4; ++i)
        switching[i] = static_cast<float>(FieldValue(switchingFields[i]));
    benchmark::DoNotOptimize(switching);
    benchmark::DoNotOptimize(modulation);
}

// Func_GetEma: the EMA values of slot group 1 of the EGPRS array.
void PrepareEma() { PrepareGsm(17); }

void Ema()
{
    float e[5] = {};
    Gsm().Func_GetEma(&e[0], &e[1], &e[2], &e[3], &e[4]);
    benchmark::DoNotOptimize(e);
}

void EmaFloor()
{
    Query(":MEAS:EGPR:ARR:RFTX:ALL? 10");
    Query(":CALC:MAV?");
    float e[5];
    const int fields[5] = {0, 1, 2, 4, 3};
    for (int i = 0; i < 5; ++i)
        e[i] = static_cast<float>(FieldValue(fields[i]));
    benchmark::DoNotOptimize(e);
}

// GSM_TxPwrMeasure: the averaged power, one reading.
void PrepareGsmPower()
{
    Tool().SysOpenGpib();
    SetReply("-1.2346E+01\n");
}

void GsmPower()
{
    float power = 0;
    Tool().GSM_TxPwrMeasure(-12.0f, &power);
    benchmark::DoNotOptimize(power);
}

void GsmPowerFloor()
{
    Driver().ibwrt(kDescriptor, "MEAS:ARR:RFTX:POW? 10", 21);
    Driver().ibwrt(kDescriptor, ":CALC:MAV?", 10);
    Read();
    float power = static_cast<float>(std::atof(g_reply));
    benchmark::DoNotOptimize(power);
}

// EGPRS_TxPwrMeasure: the power of burst 1 of a four-slot configuration.
void PrepareEgprsPower()
{
    Tool().SysOpenGpib();
    Tool().m_nMSlotConfig = 4;
    Tool().m_nMeasBurst = 1;
    SetReply(Fields(8) + "\n");
}

void EgprsPower()
{
    float power = 0;
    Tool().EGPRS_TxPwrMeasure(0, &power);
    benchmark::DoNotOptimize(power);
}

void EgprsPowerFloor()
{
    Driver().ibwrt(kDescriptor, ":CALC:MAV?", 10);
    Read();
    float power = static_cast<float>(FieldValue(7));
    benchmark::DoNotOptimize(power);
}

}  // namespace

void RegisterMemberCases()
{
    Register({"Func_RfTxMeasurements", &PrepareRfTx, &RfTx, &RfTxFloor, 2.0, 1000});
    Register({"Func_GetOrfs", &PrepareOrfs, &Orfs, &OrfsFloor, 2.0, 1000});
    Register({"Func_GetEma", &PrepareEma, &Ema, &EmaFloor, 2.0, 1000});
    Register({"GSM_TxPwrMeasure", &PrepareGsmPower, &GsmPower, &GsmPowerFloor, 2.0, 1000});
    Register({"EGPRS_TxPwrMeasure", &PrepareEgprsPower, &EgprsPower, &EgprsPowerFloor, 2.0, 1000});
}

}  // namespace bench
