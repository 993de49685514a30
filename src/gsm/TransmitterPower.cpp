// GSMWT4400 transmitter members: power versus time, power versus level and
// the output RF spectrum due to modulation and to switching transients.

#include <talvane/GSMWT4400.h>

#include "TransmitterFetch.h"

#include <src/platform/CLocale.h>
#include <src/platform/CallerPointers.h>

namespace {

constexpr int kPvlCount = 20;
constexpr int kPvtCount = 30;
constexpr int kOrfsTranCount = 10;
constexpr int kOrfsModCount = 20;

template <std::size_t N>
void SelectPositions(bool (&flags)[N], const talvane::tx::FieldMap& map)
{
    for (bool& flag : flags)
        flag = false;
    for (std::size_t i = 0; i < map.count; ++i)
        if (map.fields[i].position >= 0 && static_cast<std::size_t>(map.fields[i].position) < N)
            flags[map.fields[i].position] = true;
}

}  // namespace

using talvane::tx::FetchAveraged;

int GSMWT4400::Func_PvlSet()
{
    m_nPvlCount = kPvlCount;
    return 1;
}

// The GSM transmitter array count is shared with the phase and frequency
// error and the combined Tx members.
int GSMWT4400::Func_PvtSet()
{
    m_nGsmTxCount = kPvtCount;
    m_nPvtCount = kPvtCount;
    return 1;
}

// The selection flags mark the positions that the spectrum fetch reads: the
// switching positions, and the modulation positions of an EGPRS slot group.
int GSMWT4400::Func_OrfsSet()
{
    m_nOrfsTranCount = kOrfsTranCount;
    m_nOrfsModCount = kOrfsModCount;
    SelectPositions(m_bOrfsTranSel, talvane::tx::kOrfsEgprs.switching);
    SelectPositions(m_bOrfsModSel, talvane::tx::kOrfsEgprs.modulation);
    return 1;
}

int GSMWT4400::Func_GetPvt(int* pvt)
{
    return FetchAveraged(*this, talvane::tx::kEgprsTxLayout, talvane::tx::kEgprsPvtMap, m_nMeasSlot, {pvt});
}

int GSMWT4400::Func_GetGsmPvt(int* pvt)
{
    return FetchAveraged(*this, talvane::tx::kGsmTxLayout, talvane::tx::kGsmPvtMap, 1, {pvt});
}

int GSMWT4400::Func_GetPvl(float* pvl)
{
    return FetchAveraged(*this, talvane::tx::kEgprsTxLayout, talvane::tx::kEgprsPvlMap, m_nMeasSlot, {pvl});
}

// The averaged power is the number at the start of the reply.
int GSMWT4400::Func_GetGsm_Pvl(float* power)
{
    if (!talvane::Given(power))
        return 0;
    namespace tx = talvane::tx;
    char reply[tx::kReplySize + 1] = {};
    talvane::exchange::ReplyFields fields;
    if (tx::MeasureAndFetch(*this, ":MEAS:ARR:RFTX:POW %d", m_nPvlCount, talvane::exchange::kAverageStatistic, reply,
                            0, fields) != talvane::exchange::FetchOutcome::Complete)
        return 0;
    *power = static_cast<float>(talvane::AtofC(reply));
    return 1;
}

// Both spectra are measured before either is read; the modulation values are
// written before the switching list is checked.
int GSMWT4400::Func_GetOrfs(float* switching, float* modulation)
{
    // Each is an array of four: a null one has no element to skip.
    if (!talvane::Given(switching, modulation))
        return 0;
    namespace tx = talvane::tx;
    const bool egprs = m_eSystType == SYST_EGPRS_9001800 || m_eSystType == SYST_EGPRS_9001900;
    const tx::OrfsForm& form = egprs ? tx::kOrfsEgprs : tx::kOrfsGsm;
    namespace exchange = talvane::exchange;
    char reply[tx::kReplySize + 1] = {};
    exchange::ReplyFields modulationFields;
    if (tx::MeasureAndFetch(*this, form.modulationFormat, m_nOrfsModCount, exchange::kAverageStatistic, reply, 0,
                            modulationFields) != exchange::FetchOutcome::Complete)
        return 0;
    char switchingReply[tx::kReplySize + 1] = {};
    exchange::ReplyFields switchingFields;
    if (tx::MeasureAndFetch(*this, form.switchingFormat, m_nOrfsTranCount, exchange::kMaximumStatistic,
                            switchingReply, 0, switchingFields) != exchange::FetchOutcome::Complete)
        return 0;

    const long long base = tx::GroupBase(m_nMeasSlot, form.groupSize);
    if (!tx::StoreFields(modulationFields, base, form.modulation,
                         {&modulation[0], &modulation[1], &modulation[2], &modulation[3]}))
        return 0;
    return tx::StoreFields(switchingFields, base, form.switching,
                           {&switching[0], &switching[1], &switching[2], &switching[3]})
               ? 1
               : 0;
}
