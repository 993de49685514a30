// GSMWT4400: construction and copying, connection pass-throughs, reset and
// initial conditions, system and band selection, cell level and channels,
// multislot, MS power levels and the coupling-loss table.

#include <talvane/GSMWT4400.h>

#include "GsmBus.h"

#include <src/gpib/CouplingLoss.h>
#include <src/gpib/GpibManager.h>
#include <src/platform/CLocale.h>
#include <src/platform/CallerPointers.h>

#include <cmath>

namespace {

using talvane::gsm::Write;
using talvane::gsm::WriteFormatted;

// The command forms that depend on the system type: the cell level line and
// the traffic channel line (null where the type has none).
struct SystemForms {
    instr_SystType_Id type;
    const char* selectLine;   // Func_Set_Instrument_Sys; null: type refused
    bool channelsAlways;      // EGPRS: PDTCH and BCH lines also for channel 0
    const char* levelLine;
    const char* trafficLine;
};

const SystemForms kSystemForms[] = {
    {SYST_GSM_9001800, ":CONF:CSYS NON;:CONF:CSYS GSM;:CONF:GSM:TYPE GSM9001800", false,
     ":CONF:GSM:BS:LEV %.2f", ":CONF:GSM:BS:TCH:ARFC %d"},
    {SYST_GSM_9001900, ":CONF:CSYS NON;:CONF:CSYS GSM;:CONF:GSM:TYPE GSM9001900", false,
     ":CONF:GSM:BS:LEV %.2f", ":CONF:GSM:BS:TCH:ARFC %d"},
    {SYST_RF_GEN, nullptr, false, ":RFG:LEV %.2f", nullptr},
    {SYST_GPRS_1, nullptr, false, ":CONF:GPRS:BS:LEV %.2f", ":CONFIGURE:GPRS:BS:BCH:ARFC %d"},
    {SYST_GPRS_2, nullptr, false, ":CONF:GPRS:BS:LEV %.2f", ":CONFIGURE:GPRS:BS:BCH:ARFC %d"},
    {SYST_EGPRS_9001800, ":CONF:CSYS NON;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001800", true,
     ":CONF:EGPR:BS:LEV %.2f", ":CONFIGURE:EGPR:BS:PDTCH:ARFC %d"},
    {SYST_EGPRS_9001900, ":CONF:CSYS NON;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001900", true,
     ":CONF:EGPR:BS:LEV %.2f", ":CONFIGURE:EGPR:BS:PDTCH:ARFC %d"},
};

const SystemForms* FormsOf(instr_SystType_Id type)
{
    for (const SystemForms& forms : kSystemForms)
        if (forms.type == type)
            return &forms;
    return nullptr;
}

// Puts the tester into one cell system with the given type unless the driver
// already takes it to be there.
int InitSystem(GSMWT4400& driver, instr_SystType_Id type, const char* line)
{
    if (driver.m_eSystType == type)
        return 1;
    if (!Write(driver, line))
        return 0;
    driver.m_eSystType = type;
    return 1;
}

}  // namespace

namespace talvane {
namespace gsm {

int SelectEgprsBand(GSMWT4400& driver, bool pcs)
{
    const instr_SystType_Id current = driver.m_eSystType;
    const char* line;
    if (pcs)
        line = (current == SYST_EGPRS_9001800 || current == SYST_EGPRS_9001900)
                   ? ":CONF:EGPR:TYPE GSM9001900"
                   : "CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPR:TYPE GSM9001900";
    else
        line = current == SYST_EGPRS_9001900 ? ":CONF:EGPR:TYPE GSM9001800"
                                             : "CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPR:TYPE GSM9001800";
    if (!Write(driver, line))
        return 0;
    driver.m_eSystType = pcs ? SYST_EGPRS_9001900 : SYST_EGPRS_9001800;
    Write(driver, "CONF:CSYS?");  // the reply is not read
    return 1;
}

}  // namespace gsm
}  // namespace talvane

GSMWT4400::GSMWT4400(CGpibManager* manager) : m_pGpibManager(manager) {}

GSMWT4400::GSMWT4400() : m_nBerType(2), m_pGpibManager(nullptr) {}

GSMWT4400::GSMWT4400(const GSMWT4400& other) = default;

GSMWT4400& GSMWT4400::operator=(const GSMWT4400& other) = default;

GSMWT4400::~GSMWT4400() = default;

int GSMWT4400::Func_Connect(int /*unused*/)
{
    return m_pGpibManager && m_pGpibManager->OpenGpib() ? 1 : 0;
}

int GSMWT4400::Func_Disconnect()
{
    return m_pGpibManager && m_pGpibManager->CloseGpib() ? 1 : 0;
}

int GSMWT4400::Func_Reset()
{
    // "*IDN?" only as a write: its reply is left unread.
    if (!Write(*this, "*IDN?"))
        return 0;
    return Write(*this, "*CLS") ? 1 : 0;
}

int GSMWT4400::Func_InitMT() { return 1; }

int GSMWT4400::Func_InitCnd()
{
    char identity[kCmdSize] = {};
    if (!talvane::gsm::Query(*this, "*IDN?", identity))
        return 0;
    return Write(*this, ":CONF:MEAS:PHAS:LENG 145") ? 1 : 0;
}

int GSMWT4400::Func_Gsm_InitCnd()
{
    return InitSystem(*this, SYST_GSM_9001800, "CONF:CSYS NONE;:CONF:CSYS GSM;:CONF:GSM:TYPE GSM9001800");
}

int GSMWT4400::Func_EDGE_InitCnd()
{
    return InitSystem(*this, SYST_EGPRS_9001800, "CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPR:TYPE GSM9001800");
}

int GSMWT4400::Func_CLS() { return Write(*this, "*CLS") ? 1 : 0; }

int GSMWT4400::Func_Set_Instrument_Sys(instr_SystType_Id type, int channel, float level)
{
    const SystemForms* forms = FormsOf(type);
    if (!talvane::gsm::HasManager(*this) || !forms || !forms->selectLine)
        return 0;
    // The level line could not carry a level that is not finite, and the
    // member's fixed result would hide that: the whole set-up is refused
    // before anything goes out.
    if (!std::isfinite(level))
        return 0;
    // The tester is taken to follow: the results of these lines are not used.
    Write(*this, forms->selectLine);
    if (forms->channelsAlways) {
        WriteFormatted(*this, ":CONFIGURE:EGPR:BS:PDTCH:ARFC %d", channel);
        WriteFormatted(*this, ":CONFIGURE:EGPRS:BS:BCH:ARFC %d", channel);
    } else if (channel != 0) {
        Func_SetGSMChannel(channel);
    }
    m_eSystType = type;
    if (level != 0.0f)
        Func_SetCp(level);
    return 1;
}

int GSMWT4400::Func_Ptband(const CString& band)
{
    if (!talvane::gsm::HasManager(*this))
        return 0;
    return talvane::gsm::SelectEgprsBand(*this, talvane::gsm::SameText(band, "PCS"));
}

int GSMWT4400::Func_CellBand(const CString& band) { return Func_Ptband(band); }

int GSMWT4400::Func_SetCp(float level)
{
    const SystemForms* forms = FormsOf(m_eSystType);
    if (!forms)
        return 1;
    return WriteFormatted(*this, forms->levelLine, static_cast<double>(level)) ? 1 : 0;
}

int GSMWT4400::Func_Set_TrafficChannel(int channel)
{
    const SystemForms* forms = FormsOf(m_eSystType);
    if (!forms || !forms->trafficLine)
        return 0;
    return WriteFormatted(*this, forms->trafficLine, channel) ? 1 : 0;
}

void GSMWT4400::Func_SetGSMChannel(int channel)
{
    if (!talvane::gsm::HasManager(*this))
        return;
    WriteFormatted(*this, ":CONF:GSM:BS:BCH:ARFC %d", channel);
    WriteFormatted(*this, ":CONF:GSM:BS:TCH:ARFC %d", channel);
}

int GSMWT4400::Func_MslCfg(const CString& slots)
{
    if (!WriteFormatted(*this, ":CONF:EGPR:BS:MSL %s", static_cast<const char*>(slots)))
        return 0;
    m_nMultiSlot = talvane::AtoiC(slots);
    return 1;
}

int GSMWT4400::Func_MslCfg(int downlinkSlots, int uplinkSlots)
{
    if (!WriteFormatted(*this, ":CONF:EGPR:BS:MSL %d", downlinkSlots))
        return 0;
    m_nMultiSlot = downlinkSlots;
    return WriteFormatted(*this, ":CONF:EGPR:MSTA:MSL %d", uplinkSlots) ? 1 : 0;
}

int GSMWT4400::Func_MsTxl1(int powerLevel)
{
    return WriteFormatted(*this, "CONF:EGPR:MSTA:PLEV %d", powerLevel) ? 1 : 0;
}

int GSMWT4400::Func_Gsm_MsTxl1(int powerLevel)
{
    return WriteFormatted(*this, "CONF:GSM:MSTA:PLEV %d", powerLevel) ? 1 : 0;
}

int GSMWT4400::Func_Gsm_SetChanPwrLev(int channel, int powerLevel)
{
    return WriteFormatted(*this, ":CONF:GSM:ASSALL %d,%d", channel, powerLevel) ? 1 : 0;
}

int GSMWT4400::Func_Set_EDGE_PSL(int level)
{
    if (!talvane::gsm::HasManager(*this))
        return 0;
    WriteFormatted(*this, "CONF:EGPR:MSTA:PSL %d,%d,%d,%d", level, level, level, level);
    return 1;
}

int GSMWT4400::Func_CkDone(const char* /*unused*/) { return 1; }

int GSMWT4400::Func_McsSet(int /*unused*/) { return 1; }

int GSMWT4400::Func_AmptdOffset(float* losses, const float* frequencies)
{
    if (!talvane::gsm::HasManager(*this) || !talvane::Given(losses, frequencies))
        return 0;
    for (int i = 0; i < 4; ++i)
        if (losses[i] < 0.0f)
            losses[i] = std::fabs(losses[i]);
    // Each loss serves two consecutive frequency points.
    const auto f = [frequencies](int i) { return static_cast<double>(frequencies[i]); };
    const auto l = [losses](int i) { return static_cast<double>(losses[i]); };
    if (!WriteFormatted(*this,
                        "CONF:COUPLOSS:DATA \"%s\",%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,"
                        "%.2f,%.2f,%.2f,%.2f,%.2f",
                        talvane::kCoupLossTable, f(0), l(0), f(1), l(0), f(2), l(1), f(3), l(1), f(4), l(2), f(5), l(2),
                        f(6), l(3), f(7), l(3)))
        return 0;
    if (!WriteFormatted(*this, "CONF:COUPLOSS:NAME \"%s\"", talvane::kCoupLossTable))
        return 0;
    // Like the two table lines, the switch-on line goes out from m_szCmd.
    return WriteFormatted(*this, "%s", "CONF:COUP:STAT ON") ? 1 : 0;
}
