// The reply readers of GSMWT4400 and CTalvaneTool fed arbitrary replies. The
// first byte of the input picks the member (and one slot or two), the rest is
// the reply: a device on the simulated bus answers every query with it (the
// identity query excepted, so that the bus opens). Sleeps and time-outs pass
// in the bus's virtual time, so nothing waits for real; under AddressSanitizer
// a read past a split list or a reply buffer stops the run.
//
// The call-state polls (Func_CkAtt, Func_CkTran...) only compare the reply
// with state names and poll thousands of times on a reply that never matches;
// they are left out to keep the runs fast.

#include "SimulatedBusFuzz.h"

#include <talvane/TalvaneDLL.h>

#include <sim/bus/SimBus.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Out-parameters enough for any member.
struct Results {
    int pvt = 0;
    float f[8] = {};
    double d[19] = {};
};

using DriverRead = void (*)(GSMWT4400&, Results&);
using ToolRead = void (*)(CTalvaneTool&, Results&);

const DriverRead kDriverReads[] = {
    [](GSMWT4400& g, Results& r) { g.Func_GetEma(&r.f[0], &r.f[1], &r.f[2], &r.f[3], &r.f[4]); },
    [](GSMWT4400& g, Results& r) { g.Func_GetPhase_FERQ(&r.f[0], &r.f[1], &r.f[2]); },
    [](GSMWT4400& g, Results& r) { g.Func_GetGSMTx_All(&r.pvt, &r.f[0], &r.f[1], &r.f[2]); },
    [](GSMWT4400& g, Results& r) {
        g.Func_GetEDGE_TxAll(&r.pvt, &r.f[0], &r.f[1], &r.f[2], &r.f[3], &r.f[4], &r.f[5]);
    },
    [](GSMWT4400& g, Results& r) { g.Func_GetPvt(&r.pvt); },
    [](GSMWT4400& g, Results& r) { g.Func_GetGsmPvt(&r.pvt); },
    [](GSMWT4400& g, Results& r) { g.Func_GetPvl(&r.f[0]); },
    [](GSMWT4400& g, Results& r) { g.Func_GetGsm_Pvl(&r.f[0]); },
    [](GSMWT4400& g, Results& r) { g.Func_GetOrfs(&r.f[0], &r.f[4]); },
    [](GSMWT4400& g, Results& r) {
        double* d = r.d;
        g.Func_RfTxMeasurements(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &r.pvt, &d[7], &d[8], &d[9], &d[10],
                                &d[11], &d[12], &d[13], &d[14], &d[15], &d[16], &d[17], &d[18]);
    },
    [](GSMWT4400& g, Results& r) {
        double* d = r.d;
        g.Func_EDGE_RfTxMeasurements(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &r.pvt, &d[9],
                                     &d[10], &d[11], &d[12], &d[13], &d[14], &d[15], &d[16]);
    },
    [](GSMWT4400& g, Results& r) { g.Func_GetGsmBer(&r.f[0]); },
    [](GSMWT4400& g, Results& r) { g.Func_FetchBerValue(&r.f[0]); },
    [](GSMWT4400& g, Results& r) { g.Func_GetGsmRxReport(&r.f[0]); },
    [](GSMWT4400& g, Results& r) { g.Func_GetBler(&r.f[0]); },
    [](GSMWT4400& g, Results&) { g.Func_InitCnd(); },
    [](GSMWT4400& g, Results&) { g.Func_EDGE_CkTran(); },
};

const ToolRead kToolReads[] = {
    [](CTalvaneTool& t, Results&) { t.SYS_ChangeAppForm(false); },
    [](CTalvaneTool& t, Results&) { t.SYS_CHECK_Firmware(true); },
    [](CTalvaneTool& t, Results& r) { t.GSM_TxPwrMeasure(30, &r.f[0]); },
    [](CTalvaneTool& t, Results& r) { t.GSM_MeasurePhase(&r.f[0]); },
    [](CTalvaneTool& t, Results& r) {
        t.EGPRS_FetcEtxp();
        t.EGPRS_TxPwrMeasure(0, &r.f[0]);
    },
    [](CTalvaneTool& t, Results&) {
        char text[256] = {};
        t.SysWrite("*IDN?");
        t.SysRead(text, static_cast<int>(sizeof text));
    },
};

constexpr std::size_t kDriverCount = sizeof kDriverReads / sizeof kDriverReads[0];
constexpr std::size_t kMemberCount = kDriverCount + sizeof kToolReads / sizeof kToolReads[0];

void ReadWithDriver(DriverRead read, int slots)
{
    CGpibManager* manager = TalvaneCreateGpibManager();
    {
        GSMWT4400 gsm(manager);
        gsm.m_nMultiSlot = slots;
        gsm.m_nMeasSlot = slots;
        Results results;
        if (gsm.Func_Connect(0) == 1)
            read(gsm, results);
    }
    TalvaneDestroyGpibManager(manager);
}

void ReadWithTool(ToolRead read, int slots)
{
    CTalvaneTool tool;
    if (!tool.SysOpenGpib())
        return;
    tool.EGPRS_PdtchMSlotMeasBurst(slots - 1);
    Results results;
    read(tool, results);
    tool.SysCloseGpib();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    talvane_fuzz::UseSimulatedBus(TALVANE_SIMBUS_PATH);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t member = data[0] % kMemberCount;
    const int slots = 1 + (data[0] / kMemberCount) % 2;
    talvane_fuzz::Reply().assign(reinterpret_cast<const char*>(data) + 1, size - 1);

    sim::bus::Reset();
    talvane_fuzz::AttachTester();
    if (member < kDriverCount)
        ReadWithDriver(kDriverReads[member], slots);
    else
        ReadWithTool(kToolReads[member - kDriverCount], slots);
    sim::bus::Reset();
    return 0;
}
