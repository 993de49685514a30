// CGpibManager: RF generator and analyser set-up for non-signalling
// calibration, and the two simple transmitter measurements. Several results
// are fixed whatever the tester answered; the flat functions and the
// calibration tool pass them on as they are.

#include "GpibManager.h"

#include "ChannelRule.h"
#include "CouplingLoss.h"
#include "DeviceLink.h"
#include "GpibDevice.h"

#include <src/exchange/ArrayFetch.h>
#include <src/platform/CLocale.h>
#include <src/platform/CallerPointers.h>

#include <cmath>
#include <cstring>

namespace {

// Generator on, unmodulated, out of any call system.
const char* const kModeTestLines[] = {"CONF:CSYS NON", "CONF:CSYS GEN", "RFG:MOD NO", "RFG:STAT ON"};

// Signal type by test-function kind: 0 continuous wave, 1 bursts.
const char* const kSignalTypeLines[] = {"RFG:STYP CWAV", "RFG:STYP BURS"};

// Channel each selectable band is tuned to when it is chosen, by band code.
const int kReferenceChannels[] = {37, 512, 160, 698};

constexpr unsigned int kSelectableBands = sizeof kReferenceChannels / sizeof kReferenceChannels[0];
constexpr unsigned int kTestFunctions = sizeof kSignalTypeLines / sizeof kSignalTypeLines[0];

// Expected levels the power measurement can be set up for, in dBm.
constexpr int kMinExpectedLevel = -16;
constexpr int kMaxExpectedLevel = 30;
constexpr talvane::FixedWait kBeforeRead{{"CGpibManager::MeasureTxPwr", "before the average is read"}, 10, false};
constexpr int kPhaseReplySize = 1024;

const char kPowerArrayLine[] = "MEAS:ARR:RFTX:FPOW 10";
const char kAverageQuery[] = "CALC:MAV?";
const char kFrequencyQuery[] = ":MEAS:RFTX:FREQ?";
static_assert(sizeof kFrequencyQuery <= CGpibManager::kCmdBufSize, "query must fit the command buffer");
const char kCoupLossOnLine[] = "CONF:COUP:STAT ON";

unsigned char Flag(bool value) { return value ? 1 : 0; }

}  // namespace

bool CGpibManager::SetModeTest()
{
    bool written = false;
    for (const char* line : kModeTestLines)
        written = m_pGpibDevice->Write(line);
    return written;
}

bool CGpibManager::SetRfBand(unsigned int band)
{
    if (band >= kSelectableBands)
        return false;
    m_uiRfBand = band;
    SetRfFreq(kReferenceChannels[band], true, false, false);
    SetRfFreq(kReferenceChannels[band], false, false, false);
    return true;
}

bool CGpibManager::SetTestFunction(unsigned int kind)
{
    SetModeTest();
    if (kind >= kTestFunctions)
        return false;
    m_pGpibDevice->Write(kSignalTypeLines[kind]);
    return true;
}

bool CGpibManager::SetCellPower(int level)
{
    if (talvane::FormatLine(m_pszCmdBuf, kCmdBufSize, "RFG:LEV %.2f", static_cast<double>(level)))
        m_pGpibDevice->Write(m_pszCmdBuf);
    return false;
}

bool CGpibManager::SetRfFreq(int channel, bool generator, bool offset, bool side)
{
    if (!talvane::ChannelTuningLine(m_uiRfBand, channel, Flag(generator), Flag(offset), Flag(side), m_pszCmdBuf,
                                    kCmdBufSize))
        return false;
    m_pGpibDevice->Write(m_pszCmdBuf);
    return true;
}

bool CGpibManager::SetRfOffset(float frequency1, float loss1, float frequency2, float loss2)
{
    // Losses go to the tester as positive attenuations. A value too large to
    // print within the command buffer sends nothing.
    if (!talvane::FormatLine(m_pszCmdBuf, kCmdBufSize, "CONF:COUPLOSS:DATA \"%s\",  %.2f, %.2f,%.2f, %.2f",
                             g_strCoupLossTable.GetString(), static_cast<double>(frequency1),
                             static_cast<double>(std::fabs(loss1)), static_cast<double>(frequency2),
                             static_cast<double>(std::fabs(loss2))))
        return false;
    m_pGpibDevice->Write(m_pszCmdBuf);
    // The line that names the table; it ends in a blank.
    if (talvane::FormatLine(m_pszCmdBuf, kCmdBufSize, "CONF:COUP:NAME \"%s\" ", g_strCoupLossTable.GetString()))
        m_pGpibDevice->Write(m_pszCmdBuf);
    return m_pGpibDevice->Write(kCoupLossOnLine);
}

int CGpibManager::MeasureTxPwr(int expectedLevel, float* result)
{
    if (!talvane::Given(result))
        return 0;
    int level = expectedLevel;
    if (level > kMaxExpectedLevel)
        level = kMaxExpectedLevel;
    if (level < kMinExpectedLevel)
        level = kMinExpectedLevel;
    if (talvane::FormatLine(m_pszCmdBuf, kCmdBufSize, "CONF:MEAS:LEV:EXP %d", level))
        m_pGpibDevice->Write(m_pszCmdBuf);
    // The power array, then its average read into the command buffer. Every
    // line goes out whatever the one before did: the result is fixed.
    talvane::exchange::ArrayFetch fetch;
    fetch.measurement = kPowerArrayLine;
    fetch.statistic = kAverageQuery;
    fetch.statisticSend = talvane::exchange::Send::Write;
    fetch.pause = kBeforeRead;
    fetch.reply = m_pszCmdBuf;
    fetch.replyCount = kCmdBufSize;
    fetch.goesOnAfterFailure = true;
    talvane::DeviceLink link(*m_pGpibDevice);
    talvane::exchange::FetchStatistic(link, fetch);
    // A failed read leaves the level line in the buffer, which reads as 0.
    *result = static_cast<float>(talvane::AtofC(m_pszCmdBuf));
    return 0;
}

bool CGpibManager::MeasTxPwrArray()
{
    m_pGpibDevice->Write(kPowerArrayLine);
    return false;
}

bool CGpibManager::SetTxPwrMeasParam() { return true; }

int CGpibManager::MeasurePhase(float* result)
{
    if (!talvane::Given(result))
        return 0;
    std::memcpy(m_pszCmdBuf, kFrequencyQuery, sizeof kFrequencyQuery);
    m_pGpibDevice->Write(m_pszCmdBuf);
    char reply[kPhaseReplySize] = {};
    m_pGpibDevice->Read(reply, kPhaseReplySize);
    *result = static_cast<float>(talvane::AtofC(reply));
    return 0;
}

bool CGpibManager::TchSetting(int channel)
{
    // The analyser line, still in the command buffer, goes out a second time.
    if (SetRfFreq(channel, false, false, false))
        m_pGpibDevice->Write(m_pszCmdBuf);
    return true;
}
