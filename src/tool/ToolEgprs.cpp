// EGPRS transmitter calibration with the tool (band, channels, multislot
// pattern, MS levels, the per-burst power array), and the entry points the
// tool carries without supporting them on this tester: EGPRS trigger
// settings, WCDMA and APC data.

#include <talvane/TalvaneTool.h>

#include "ToolCommands.h"

#include <src/exchange/ArrayFetch.h>
#include <src/platform/CallerPointers.h>

using namespace talvane::tool;

namespace {

// EGPRS_PdtchBand: the tester type of each band.
const char* const kEgprsBandLines[kToolBandCount] = {
    ":CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001800",
    ":CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001800",
    ":CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001800",
    ":CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001900",
};

// EGPRS_PdtchMSlotConfig: slot patterns in the order they are looked for, with
// the number of uplink slots each names. A text with none of them gives 0.
struct SlotPattern {
    const char* text;
    int uplinkSlots;
};
const SlotPattern kSlotPatterns[] = {
    {"D1U1", 1}, {"D2U1", 1}, {"D2U2", 2}, {"D3U1", 1}, {"D3U2", 2}, {"D4U1", 1},
};

// The averaged power-array reply: six leading fields, then one per burst.
constexpr long long kFirstBurstField = 6;
constexpr talvane::FixedWait kAverageSettle{{"CTalvaneTool::EGPRS_TxPwrMeasure", "before the average is read"}, 10,
                                            false};
constexpr int kArrayReplySize = 1024;

int UplinkSlots(const CString& pattern)
{
    for (const SlotPattern& row : kSlotPatterns)
        if (pattern.Find(row.text) >= 0)
            return row.uplinkSlots;
    return 0;
}

// Channels go out as unsigned 32-bit numbers: -1 is 4294967295.
unsigned long ChannelNumber(int channel) { return static_cast<unsigned int>(channel); }

}  // namespace

bool CTalvaneTool::EGPRS_PdtchBand(unsigned int band)
{
    if (!ToolBand(*this, band))
        return false;
    Write(*this, kEgprsBandLines[band]);
    m_uiRfBand = band;
    return true;
}

bool CTalvaneTool::EGPRS_BCH(int channel)
{
    return SendTested(*this, ":CONF:EGPR:BS:BCH:ARFC %lu", ChannelNumber(channel));
}

bool CTalvaneTool::EGPRS_TCH(int channel)
{
    return SendTested(*this, ":CONFIGURE:EGPR:BS:PDTCH:ARFC %lu", ChannelNumber(channel));
}

bool CTalvaneTool::EGPRS_PdtchTch(int channel) { return EGPRS_TCH(channel); }

bool CTalvaneTool::EGPRS_MsTxLev(int level) { return SendTested(*this, "CONF:EGPR:MSTA:PSL %d", level); }

bool CTalvaneTool::EGPRS_PdtchMSlotConfig(const CString& pattern)
{
    const int slots = UplinkSlots(pattern);
    // A failed write is reported by the result alone.
    if (!Compose(*this, ":CONF:EGPR:BS:MSL %d", slots) || !Write(*this, m_pszCmdBuf))
        return false;
    m_nMSlotConfig = slots;
    return true;
}

bool CTalvaneTool::EGPRS_PdtchMsTxLevelBurst(int burst, int level)
{
    if (!SendTested(*this, "CONF:EGPR:MSTA:PLEV %d", level))
        return false;
    m_nMsTxLevel = level;
    m_nTxLevelBurst = burst;
    return true;
}

bool CTalvaneTool::EGPRS_PdtchMSlotMeasBurst(int burst)
{
    m_nMeasBurst = burst;
    return true;
}

bool CTalvaneTool::EGPRS_SetEtxpCount(int count)
{
    m_nEtxpCount = count;
    return true;
}

bool CTalvaneTool::EGPRS_FetcEtxp()
{
    return Compose(*this, ":MEAS:EGPR:ARR:RFTX:POW? %d", m_nEtxpCount) && Write(*this, m_pszCmdBuf);
}

// The array was measured by EGPRS_FetcEtxp; only its average is fetched.
bool CTalvaneTool::EGPRS_TxPwrMeasure(int /*unused*/, float* power)
{
    if (!talvane::Given(power))
        return false;
    // Filled by the read, which ends the reply and zeroes the rest; looked at
    // only when the read went through.
    char reply[kArrayReplySize];
    talvane::exchange::ArrayFetch average;
    average.statistic = talvane::exchange::kAverageStatistic;
    average.statisticSend = talvane::exchange::Send::Write;
    average.pause = kAverageSettle;
    average.reply = reply;
    average.replyCount = kArrayReplySize;
    ToolLink link(*this, ToolLink::Lines::AsGiven);
    talvane::exchange::ReplyFields fields;
    if (talvane::exchange::FetchFields(link, average, m_nMSlotConfig, fields) !=
        talvane::exchange::FetchOutcome::Complete)
        return false;
    // A burst whose field the reply does not carry gives no value.
    return fields.Number(m_nMeasBurst + kFirstBurstField, *power);
}

bool CTalvaneTool::EGPRS_InitEtxp() { return AcceptQuietly(); }

bool CTalvaneTool::EGPRS_ModManualBurst(const CString& /*unused*/) { return AcceptQuietly(); }

bool CTalvaneTool::EGPRS_PdtchMcs(const CString& /*unused*/) { return AcceptQuietly(); }

bool CTalvaneTool::InitDoneMeas(const char* /*unused*/) { return AcceptQuietly(); }

bool CTalvaneTool::EGPRS_SetEtxpTrig() { return RefuseUnsupported(*this); }

bool CTalvaneTool::EGPRS_SetEtxpTrigQual() { return RefuseUnsupported(*this); }

bool CTalvaneTool::EGPRS_SetEtxpCont(const CString& /*unused*/) { return RefuseUnsupported(*this); }

bool CTalvaneTool::EGPRS_SetEtxpCountState(const CString& /*unused*/) { return RefuseUnsupported(*this); }

bool CTalvaneTool::EGPRS_SetEtxpTrigDelay(const CString& /*unused*/) { return RefuseUnsupported(*this); }

bool CTalvaneTool::WCDMA_TxPwrMeasSettingP() { return RefuseUnsupported(*this); }

bool CTalvaneTool::WCDMA_AllControllerAutoEnable(bool /*unused*/) { return RefuseUnsupported(*this); }

bool CTalvaneTool::WCDMA_ModeSet(unsigned int /*unused*/) { return RefuseUnsupported(*this); }

bool CTalvaneTool::WCDMA_ReqMsPowAmp(float /*unused*/) { return RefuseUnsupported(*this); }

bool CTalvaneTool::WCDMA_SetExpPow(float /*unused*/) { return RefuseUnsupported(*this); }

bool CTalvaneTool::WCDMA_Set_CellPower(int /*unused*/) { return RefuseUnsupported(*this); }

bool CTalvaneTool::WCDMA_RfGen(int /*unused1*/, int /*unused2*/) { return RefuseUnsupported(*this); }

bool CTalvaneTool::WCDMA_SetCh(bool /*unused1*/, unsigned int /*unused2*/) { return RefuseUnsupported(*this); }

bool CTalvaneTool::WCDMA_TxMeasChanPow(float /*unused*/, float* /*power*/) { return RefuseUnsupported(*this); }

bool CTalvaneTool::WCDMA_TxMeasThermalPow(float /*unused*/, float* /*power*/) { return RefuseUnsupported(*this); }

void CTalvaneTool::ExtractApcData(char* const /*data*/, int* /*count*/, float* /*values*/)
{
    RefuseUnsupported(*this);
}
