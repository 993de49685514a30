// GSM calibration with the tool: test mode (signalling or generator), band,
// channel, levels, coupling-loss table, call-system and option checks, and the
// transmit power and phase error measurements.

#include <talvane/TalvaneTool.h>

#include "ToolCommands.h"

#include <src/exchange/ArrayFetch.h>
#include <src/gpib/ChannelRule.h>
#include <src/gpib/CouplingLoss.h>
#include <src/gpib/GpibManager.h>
#include <src/platform/CLocale.h>
#include <src/platform/CallerPointers.h>
#include <src/platform/Sleep.h>

#include <cstring>
#include <string>

using namespace talvane::tool;

namespace {

constexpr int kGeneratorMode = 3;

// GSM_SetModeTest, indexed by mode: 0 GSM signalling, 1 the tester as it is,
// 2 and 3 the generator with GMSK bursts or a continuous wave.
struct ModeRow {
    bool generator;  // the tool routes levels and channels to the generator
    const char* lines[4];
};
const ModeRow kModeRows[] = {
    {false, {":CONF:CSYS NONE", "CONF:CSYS GSM", nullptr, nullptr}},
    {false, {nullptr, nullptr, nullptr, nullptr}},
    {true, {":CONF:CSYS NONE", ":CONF:CSYS GEN;:RFG:STAT ON", ":RFG:MOD GMSK", ":RFG:STYP BURS"}},
    {true, {":CONF:CSYS NONE", ":CONF:CSYS GEN;:RFG:STAT ON", ":RFG:MOD GMSK", ":RFG:STYP CWAV"}},
};
constexpr unsigned int kHighestSupportedMode = sizeof kModeRows / sizeof kModeRows[0] - 1;
constexpr unsigned int kHighestKnownMode = 7;

// GSM_BandSet: the tester type of each band and the test mode it stands for.
struct GsmBandRow {
    const char* line;
    int testMode;
};
const GsmBandRow kGsmBandRows[kToolBandCount] = {
    {":CONF:GSM:TYPE GSM9001800", 1},
    {":CONF:GSM:TYPE GSM9001800", 1},
    {":CONF:GSM:TYPE GSM9001800", 1},
    {":CONF:GSM:TYPE GSM9001900", 2},
};

// A GSM transmit power below this, in dBm, means the tester saw no burst.
constexpr double kNoBurstBelowDbm = -150.0;

// A reading of at least -150 dBm; one that is not a number ("nan") is none.
bool BurstSeen(double dbm) { return dbm >= kNoBurstBelowDbm; }
constexpr talvane::FixedWait kPowerSettle{{"CTalvaneTool::GSM_TxPwrMeasure", "power settling"}, 150, false};
constexpr talvane::FixedWait kOptionSettle{{"CTalvaneTool::SYS_CHECK_Firmware", "before the options are read"}, 10,
                                           false};
constexpr int kPhaseReplySize = 10;
const char kPowerArrayQuery[] = "MEAS:ARR:RFTX:POW? 10";

}  // namespace

bool CTalvaneTool::GSM_SetModeTest(unsigned int mode)
{
    m_bModeTest = mode != 0;
    if (mode > kHighestKnownMode)
        return Fail(*this, kModeOutOfRange);
    if (mode > kHighestSupportedMode)
        return RefuseUnsupported(*this);
    const ModeRow& row = kModeRows[mode];
    if (row.generator)
        m_nTestMode = kGeneratorMode;
    // Every line goes out even after one failed, each failure recording code 2;
    // any code left, from here or earlier, makes the result false.
    for (const char* line : row.lines)
        if (line)
            WriteTested(*this, line);
    return m_uiGpibFailCode == kPass;
}

bool CTalvaneTool::GSM_BandSet(unsigned int band)
{
    if (!ToolBand(*this, band))
        return false;
    Write(*this, kGsmBandRows[band].line);
    m_uiRfBand = band;
    m_nTestMode = kGsmBandRows[band].testMode;
    return true;
}

bool CTalvaneTool::GSM_SetCellPower(int level)
{
    const char* format = m_nTestMode == kGeneratorMode ? ":RFG:LEV %.2f" : ":CONF:GSM:BS:LEVEL %.2f";
    return Compose(*this, format, static_cast<double>(level)) && Write(*this, m_pszCmdBuf);
}

bool CTalvaneTool::GSM_SetRfCh(int channel)
{
    if (m_nTestMode == kGeneratorMode)
        return GSM_RfFreq(channel, true, true, false, 0.0f);
    return SendTested(*this, ":CONF:GSM:BS:TCH:ARFC %d", channel);
}

bool CTalvaneTool::GSM_RfFreq(int channel, bool generator, bool offset, bool side, float offsetMhz)
{
    double mhz = 0.0;
    if (!talvane::ChannelFrequencyMhz(m_uiRfBand, channel, generator, offset, side, offsetMhz, mhz))
        return false;
    // The tuning line is composed before anything goes out: a frequency that
    // is not finite (an offset that is not) sends nothing at all.
    if (!talvane::FormatTuningLine(m_pszCmdBuf, kCmdBufSize, generator, mhz, talvane::TuningPrefix::Colon))
        return Fail(*this, kWriteFail);
    if (generator)
        Write(*this, ":RFG:MOD NO");
    Write(*this, m_pszCmdBuf);
    return true;
}

bool CTalvaneTool::GSM_RfAnalFreq(int channel) { return GSM_RfFreq(channel, false, false, false, 0.0f); }

bool CTalvaneTool::GSM_TxPwrMeasure(float expectedLevel, float* power)
{
    if (!talvane::Given(power))
        return false;
    GSM_SetExpPow(expectedLevel);
    talvane::Sleep(kPowerSettle);
    // The power array and its average, read into the command buffer; both
    // lines go out through it, as the tool's composed commands do.
    ToolLink link(*this, ToolLink::Lines::ThroughCmdBuf);
    talvane::exchange::ArrayFetch average;
    average.measurement = kPowerArrayQuery;
    average.statistic = talvane::exchange::kAverageStatistic;
    average.statisticSend = talvane::exchange::Send::Write;
    average.reply = m_pszCmdBuf;
    average.replyCount = kCmdBufSize;
    if (!talvane::exchange::FetchStatistic(link, average))
        return false;
    double dbm = talvane::AtofC(m_pszCmdBuf);
    if (!BurstSeen(dbm)) {
        // One more reading, without asking for the average again: the array
        // query's own reply is read.
        talvane::exchange::ArrayFetch again = average;
        again.measurement = nullptr;
        again.statistic = kPowerArrayQuery;
        if (!talvane::exchange::FetchStatistic(link, again))
            return false;
        dbm = talvane::AtofC(m_pszCmdBuf);
        if (!BurstSeen(dbm))
            return Fail(*this, kGsmPowTimeout);
    }
    *power = static_cast<float>(dbm);
    return true;
}

bool CTalvaneTool::GSM_MeasurePhase(float* phase)
{
    if (!talvane::Given(phase))
        return false;
    if (Compose(*this, ":MEAS:RFTX:PPEA?"))
        Write(*this, m_pszCmdBuf);
    // A failed read leaves the reply empty, and 0 is stored.
    char reply[kPhaseReplySize] = {};
    m_pGpibManager->SysRead(reply, kPhaseReplySize);
    *phase = static_cast<float>(talvane::AtofC(reply));
    return false;
}

bool CTalvaneTool::GSM_SetExpPow(double /*expectedLevel*/) { return AcceptQuietly(); }

bool CTalvaneTool::GSM_TxPwrSetting() { return AcceptQuietly(); }

bool CTalvaneTool::SYS_Preset() { return AcceptQuietly(); }

bool CTalvaneTool::SYS_Clear() { return WriteTested(*this, "*CLR"); }

bool CTalvaneTool::SYS_RfOffsetSet(bool on, const float* first, const float* second, int count)
{
    if (!on)
        return WriteTested(*this, "CONF:COUP:STAT OFF");
    if (!talvane::Given(first, second))
        return false;
    // The table line grows by a pair at a time, so it is composed in a string
    // of its own length rather than in the command buffer. A value that is not
    // finite refuses the whole table before anything goes out.
    std::string table;
    if (!talvane::AppendLine(table, "CONF:COUPLOSS:DATA \"%s\",%.2f,%.2f", talvane::kToolCoupLossTable,
                             static_cast<double>(first[0]), static_cast<double>(second[0])))
        return Fail(*this, kWriteFail);
    for (int i = 1; i < count; ++i)
        if (!talvane::AppendLine(table, ",%.2f,%.2f ", static_cast<double>(first[i]), static_cast<double>(second[i])))
            return Fail(*this, kWriteFail);
    Write(*this, "CONF:COUP:STAT ON");
    return WriteTested(*this, table.c_str());
}

bool CTalvaneTool::SYS_ChangeAppForm(bool otherSystem)
{
    if (otherSystem)
        return RefuseUnsupported(*this);
    if (!SendTested(*this, ":CONF:CSYS?") || !ReadIntoCmdBuf(*this))
        return false;
    if (std::strstr(m_pszCmdBuf, "GSM"))
        return true;
    return SendTested(*this, ":CONF:CSYS NONE;:CONF:CSYS GSM");
}

bool CTalvaneTool::SYS_CHECK_Firmware(bool check)
{
    if (!check)
        return true;
    if (!WriteTested(*this, "*OPT?"))
        return false;
    talvane::Sleep(kOptionSettle);
    if (!ReadIntoCmdBuf(*this))
        return false;
    return std::strstr(m_pszCmdBuf, "EDGE") != nullptr || Fail(*this, kNoEdgeOption);
}
