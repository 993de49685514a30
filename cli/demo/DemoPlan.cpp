// The production-test plan of the demo, step by step. A step whose library
// call fails records "no result"; the steps that need a call or a packet
// transfer that did not come up record "not run", so that the results always
// hold every measurement of the plan.

#include "DemoPlan.h"

#include "Carriers.h"
#include "Limits.h"
#include "Recorder.h"

#include <talvane/TalvaneDLL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

namespace talvane_cli {
namespace {

// The station: a GSM 900 handset on channel 62, handed over to PCS 1900.
constexpr int kChannel = 62;
constexpr int kFirstLevel = 5;   // GSM 900 power control levels calibrated
constexpr int kLastLevel = 19;
constexpr float kCellLevel = -60.0f;
constexpr float kPacketCellLevel = -70.0f;
constexpr int kHandoverChannel = 661;
constexpr int kHandoverLevel = 3;
constexpr int kIdentitySize = 1024;
constexpr unsigned long kCallHoldMs = 5000;  // the call must stay up this long after the measurements
constexpr unsigned int kToolBandGsm900 = 0;
constexpr unsigned int kToolGeneratorBursts = 2;
// The coupling-loss table the tool fills (SYS_RfOffsetSet), which its host
// selects by name.
constexpr char kToolCoupLossTable[] = "deruzu.cpl";

// The RF cable between tester and handset fixture, as this station's cable
// calibration measured it: loss in dB at frequencies in MHz. The tool takes
// pairs; the driver takes four losses, each over two frequency points.
const float kCableMHz[] = {890.0f, 960.0f, 1710.0f, 1990.0f};
// One loss for each entry of kCableMHz. Calibrate passes only the length of kCableMHz, so both
// arrays must grow or shrink together.
const float kCableLossDb[] = {1.39f, 1.46f, 2.21f, 2.49f};
const float kDriverCableMHz[8] = {824.0f, 849.0f, 880.0f, 915.0f, 1710.0f, 1785.0f, 1850.0f, 1910.0f};
// Loss i belongs to points 2i and 2i + 1 of kDriverCableMHz: 1.34 dB goes with 824 and 849 MHz,
// 2.38 dB with 1850 and 1910 MHz.
const float kDriverCableLossDb[4] = {1.34f, 1.40f, 2.25f, 2.38f};

// RXLEV n stands for a level from n - 111 to n - 110 dBm; the driver reports
// it less 5.
constexpr double kRxLevelZeroDbm = -110.5;
constexpr double kDriverRxLevelOffset = 5.0;

// Connect and identify through the flat functions over the global manager.
bool ConnectAndIdentify(Recorder& rec, std::string& identity)
{
    rec.Step("Connect and identify");
    // Live() comes first in this and the later conditions, so that after a stop, or once the
    // connection a step needs is missing, the library call is not made at all. Returning here
    // leaves nothing to disconnect.
    if (!rec.Check("connect", "connect (GpibConnect)", rec.Live() && GpibConnect()))
        return false;
    // Recorded only: a failure here does not keep the identity from being asked for.
    rec.Check("error_queue_empty", "error queue drained", rec.Live() && GpibReset());
    // Zeroed, so that a reply never read counts as empty below and strcspn finds a terminator.
    char reply[kIdentitySize] = {};
    const bool identified =
        rec.Live() && GpibWrite("*IDN?") && GpibRead(reply, kIdentitySize) && reply[0] != '\0';
    identity.assign(reply, std::strcspn(reply, "\r\n"));
    // Closes the connection whether or not the reply came, before Calibrate opens one of its own
    // through the tool.
    GpibDisConnect();
    return rec.Check("identify", "identity (*IDN?)", identified);
}

void Calibrate(Recorder& rec, const PlanHooks& hooks)
{
    CTalvaneTool tool;
    rec.Step("Calibration set-up (CTalvaneTool)");
    rec.SetLive(rec.Check("tool_open", "open", rec.Live() && tool.SysOpenGpib()));
    rec.Check("edge_option", "EDGE option installed", rec.Live() && tool.SYS_CHECK_Firmware(true));
    tool.SYS_Set_m_uiGpibFailCode(false);  // each check stands alone: a code left over fails the next set-up
    // The tool defines the table but leaves selecting it to its host.
    const std::string selectTable = std::string(":CONF:COUPLOSS:NAME \"") + kToolCoupLossTable + "\"";
    rec.Check("coupling_loss_table", "coupling-loss table",
              rec.Live() &&
                  tool.SYS_RfOffsetSet(true, kCableMHz, kCableLossDb, static_cast<int>(std::size(kCableMHz))) &&
                  tool.SysWrite(selectTable.c_str()));
    rec.Check("generator_setup", "generator: GMSK bursts -60 dBm",
              rec.Live() && tool.GSM_BandSet(kToolBandGsm900) && tool.GSM_SetModeTest(kToolGeneratorBursts) &&
                  tool.GSM_SetRfCh(kChannel) && tool.GSM_SetCellPower(static_cast<int>(kCellLevel)));
    rec.Check("analyser_setup", "analyser on the uplink", rec.Live() && tool.GSM_RfAnalFreq(kChannel));

    rec.Step("Transmit power, GSM 900 PCL 5-19");
    for (int level = kFirstLevel; level <= kLastLevel; ++level) {
        const std::string pcl = std::to_string(level);
        const std::string key = "tx_power_pcl_" + pcl;
        float power = NAN;
        bool ok = false;
        if (rec.Live()) {
            hooks.handsetLevel(level);
            ok = tool.GSM_TxPwrMeasure(static_cast<float>(rec.Nominal(key)), &power);
        }
        rec.Value(key, "power PCL " + pcl, ok, power);
    }

    rec.Step("Phase error (non-signalling)");
    float phase = NAN;
    if (rec.Live()) {
        hooks.handsetLevel(kFirstLevel);
        // It reports false whatever it read, and 0 when the read failed: a
        // peak phase error is never exactly 0.
        tool.GSM_MeasurePhase(&phase);
    }
    rec.Value("cal_phase_error_peak", "phase error peak", phase != 0.0f, phase);
    if (rec.Live())
        tool.SysCloseGpib();
    rec.SetLive(true);
}

void GsmCall(Recorder& rec, const PlanHooks& hooks, GSMWT4400& gsm)
{
    const double uplink = UplinkMHz(Band::Gsm900, kChannel);
    float losses[4];
    std::copy(std::begin(kDriverCableLossDb), std::end(kDriverCableLossDb), losses);
    rec.Check("gsm_cell", "GSM cell ch 62 -60 dBm PCL 5",
              rec.Live() && gsm.Func_Set_Instrument_Sys(SYST_GSM_9001800, kChannel, kCellLevel) == 1 &&
                  gsm.Func_AmptdOffset(losses, kDriverCableMHz) == 1 && gsm.Func_Gsm_MsTxl1(kFirstLevel) == 1);
    rec.SetLive(rec.Check("call_connected", "call connected", rec.Live() && gsm.Func_GSM_Connect() == 1));

    rec.Step("Phase and frequency error");
    float rms = NAN, peak = NAN, hertz = NAN;
    bool ok = rec.Live() && gsm.Func_GetPhase_FERQ(&rms, &peak, &hertz) == 1;
    rec.Value("phase_error_rms", "phase error RMS", ok, rms);
    rec.Value("phase_error_peak", "phase error peak", ok, peak);
    rec.Frequency("frequency_error", "frequency error", uplink, ok, hertz);

    rec.Step("Power versus time and level");
    int pvt = 0;
    ok = rec.Live() && gsm.Func_GetGsmPvt(&pvt) == 1;
    rec.Value("power_versus_time", "power versus time", ok, pvt);
    float power = NAN;
    ok = rec.Live() && gsm.Func_GetGsm_Pvl(&power) == 1;
    rec.Value("power_versus_level", "power PCL 5", ok, power);

    rec.Step("Output RF spectrum");
    float switching[4] = {NAN, NAN, NAN, NAN}, modulation[4] = {NAN, NAN, NAN, NAN};
    ok = rec.Live() && gsm.Func_GetOrfs(switching, modulation) == 1;
    rec.Value("orfs_modulation_minus_400k", "ORFS modulation -400 kHz", ok, modulation[0]);
    rec.Value("orfs_modulation_plus_400k", "ORFS modulation +400 kHz", ok, modulation[1]);
    rec.Value("orfs_modulation_minus_800k", "ORFS modulation -800 kHz", ok, modulation[2]);
    rec.Value("orfs_modulation_plus_800k", "ORFS modulation +800 kHz", ok, modulation[3]);
    rec.Value("orfs_switching_400k", "ORFS switching -400 kHz", ok, switching[3]);
    rec.Value("orfs_switching_600k", "ORFS switching +600 kHz", ok, switching[0]);
    rec.Value("orfs_switching_1200k", "ORFS switching +1200 kHz", ok, switching[2]);

    rec.Step("Receiver: BER and RX level");
    float ber = NAN;
    ok = rec.Live() && gsm.Func_GetGsmBer(&ber) == 1;
    rec.Value("ber_class_ii", "RBER class II", ok, ber);
    float level = NAN;
    ok = rec.Live() && gsm.Func_GetGsmRxReport(&level) == 1;
    const double reportedDbm = level + kDriverRxLevelOffset + kRxLevelZeroDbm;
    rec.Value("rx_level_error", "RX level report error", ok, reportedDbm - gsm.m_dCellLevel);

    rec.Step("Call held and released");
    if (rec.Live())
        hooks.pass(kCallHoldMs);
    rec.Check("call_held", "call held 5 s more", rec.Live() && gsm.Func_CheckConnStatus() == 1);
    if (rec.Live())
        gsm.Func_RelaseCall();
}

void PacketConnection(Recorder& rec, GSMWT4400& gsm)
{
    const double uplink = UplinkMHz(Band::Gsm900, kChannel);
    rec.Step("EGPRS attach and transfer");
    rec.Check("egprs_cell", "EGPRS cell ch 62 -70 dBm PCL 5",
              rec.Live() && gsm.Func_Set_Instrument_Sys(SYST_EGPRS_9001800, kChannel, kPacketCellLevel) == 1 &&
                  gsm.Func_MsTxl1(kFirstLevel) == 1);
    rec.SetLive(rec.Check("attached", "attached", rec.Live() && gsm.Func_CkAtt() == 1));
    const bool attached = rec.Live();
    rec.SetLive(rec.Check("transfer", "packet transfer running", rec.Live() && gsm.Func_EDGE_CkTran() == 1));
    if (rec.Live())
        gsm.Func_CheckEDGECondition();

    rec.Step("8-PSK modulation (EMA)");
    float evm = NAN, evmPeak = NAN, evm95 = NAN, hertz = NAN, origin = NAN;
    bool ok = rec.Live() && gsm.Func_GetEma(&evm, &evmPeak, &evm95, &hertz, &origin) == 1;
    rec.Value("evm_rms", "EVM RMS", ok, evm);
    rec.Value("evm_peak", "EVM peak", ok, evmPeak);
    rec.Value("evm_95th_percentile", "EVM 95th percentile", ok, evm95);
    rec.Value("origin_offset_suppression", "origin offset suppression", ok, origin);
    rec.Frequency("egprs_frequency_error", "frequency error", uplink, ok, hertz);

    const auto powerAndTime = [&rec, &gsm](const std::string& tag, int level) {
        float pvl = NAN;
        bool measured = rec.Live() && gsm.Func_GetPvl(&pvl) == 1;
        rec.Value("egprs_power_" + tag, "8-PSK power PCL " + std::to_string(level), measured, pvl);
        int pvt = 0;
        measured = rec.Live() && gsm.Func_GetPvt(&pvt) == 1;
        rec.Value("egprs_power_versus_time_" + tag, "power versus time", measured, pvt);
    };
    rec.Step("EGPRS power versus level, time");
    powerAndTime("gsm900", kFirstLevel);

    rec.Step("Handover to PCS 1900 ch 661");
    rec.SetLive(rec.Check("handover", "handover", rec.Live() && gsm.Func_HO(CString("PCS"), kHandoverChannel, kHandoverLevel) == 1));
    powerAndTime("pcs1900", kHandoverLevel);
    rec.SetLive(attached);

    rec.Step("Release and disconnect");
    rec.Check("transfer_stopped", "transfer stopped", rec.Live() && gsm.Func_PdataStop() == 1);
    rec.Check("detached", "detached", rec.Live() && gsm.Func_EDGE_Detach() == 1);
}

}  // namespace

PlanOutcome RunPlan(const PlanHooks& hooks, Progress& progress, const talvane_results::LimitSet& limits)
{
    PlanOutcome outcome;
    Recorder rec(hooks, progress, outcome.results, limits);
    const bool connected = ConnectAndIdentify(rec, outcome.identity);
    if (hooks.identified)
        hooks.identified(outcome.identity);
    // A run stopped before the tester answered still lists the whole plan,
    // as not run; one the tester did not answer is not done.
    if (!connected && !rec.Stopped()) {
        outcome.made = rec.Made();
        return outcome;
    }
    outcome.done = connected;

    Calibrate(rec, hooks);

    CGpibManager* manager = TalvaneCreateGpibManager();
    {
        GSMWT4400 gsm(manager);
        rec.Step("GSM call set-up (GSMWT4400)");
        const bool open = rec.Check("driver_open", "open", rec.Live() && gsm.Func_Connect(0) == 1);
        rec.SetLive(open);
        GsmCall(rec, hooks, gsm);
        rec.SetLive(open);
        PacketConnection(rec, gsm);
        if (open && !rec.Stopped())
            gsm.Func_Disconnect();
    }
    TalvaneDestroyGpibManager(manager);
    outcome.stopped = rec.Stopped();
    outcome.made = rec.Made();
    return outcome;
}

}  // namespace talvane_cli
