// GSMWT4400 receiver measurements: the bit error ratio through the tester's
// test loop, the level that the mobile reports, and the block error ratio
// entries that measure nothing.

#include <talvane/GSMWT4400.h>

#include "GsmBus.h"

#include <src/exchange/ReplyFields.h>
#include <src/platform/CLocale.h>
#include <src/platform/CallerPointers.h>
#include <src/platform/Sleep.h>

namespace {

using talvane::exchange::ReplyFields;
using talvane::gsm::HasManager;
using talvane::gsm::kGsmCondition;
using talvane::gsm::PollOutcome;
using talvane::gsm::PollStatus;
using talvane::gsm::PollStatusInto;
using talvane::gsm::Query;
using talvane::gsm::StatusPoll;
using talvane::gsm::Write;
using talvane::gsm::WriteFormatted;

constexpr int kReplySize = 1024;
constexpr int kBerStatusSize = 400;
constexpr double kBerCellLevel = -105.0;
// Rounds of loop set-up before Func_InitBerMeasure gives up.
constexpr int kMaxBerSetupRounds = 5;
constexpr int kRxLevelReadings = 6;
constexpr double kRxLevelOffset = 5.0;
constexpr double kRxLevelSettled = 2.0;

// The kind of bit error measurement and the loop it needs, by m_nBerType.
struct BerKind {
    const char* kind;
    const char* loopLine;
};

const BerKind kBerKinds[] = {
    {"BER:ALL", ":CONFIGURE:GSM:BER:LOOP NONR"},
    {"RBER:ALL", ":CONFIGURE:GSM:BER:LOOP RES"},
    {"FBER", ":CONFIGURE:GSM:BER:LOOP FAST"},
};

const BerKind& BerKindOf(int berType) { return berType == 0 || berType == 1 ? kBerKinds[berType] : kBerKinds[2]; }

bool LoopClosed(int status) { return (status & 8) != 0; }
bool ExactlyLoopClosed(int status) { return status == 8; }

// The test loop closing: for Func_GetGsmBer, and for each set-up round of
// Func_InitBerMeasure, where a failed query is a status not accepted; then
// Func_InitBerMeasure's wait before the error queue is read.
constexpr StatusPoll kLoopClosedPoll =
    StatusPoll::Until(kGsmCondition, LoopClosed).Named("GSMWT4400::Func_GetGsmBer", "test loop closed")
        .Passes(100).Pausing(100).EndingOnFailedQuery();
constexpr StatusPoll kLoopSetUpPoll =
    StatusPoll::Until(kGsmCondition, ExactlyLoopClosed).Named("GSMWT4400::Func_InitBerMeasure", "test loop closed")
        .Passes(10);
constexpr talvane::FixedWait kLoopSetUp{{"GSMWT4400::Func_InitBerMeasure", "test loop set up"}, 200, false};

}  // namespace

int GSMWT4400::Func_GetGsmBer(float* ber)
{
    if (!HasManager(*this) || !talvane::Given(ber))
        return 0;
    const BerKind& kind = BerKindOf(m_nBerType);
    if (m_dCellLevel != kBerCellLevel) {
        if (!Write(*this, ":CONF:GSM:BS:LEVEL -105.0"))
            return 0;
        m_dCellLevel = kBerCellLevel;
    }
    if (!Query(*this, kGsmCondition, m_szCmd))
        return 0;
    if (!LoopClosed(talvane::exchange::StatusValue(m_szCmd))) {
        if (!Write(*this, kind.loopLine) || !WriteFormatted(*this, "CONF:GSM:BER:COUNT %d", m_nBerCount) ||
            !Write(*this, ":CALL:LOOP ON"))
            return 0;
        if (PollStatus(*this, kLoopClosedPoll) != PollOutcome::Accepted)
            return 0;
    }
    if (!WriteFormatted(*this, ":MEAS:RFRX:%s", kind.kind))
        return 0;
    char reply[kReplySize + 1] = {};
    if (!talvane::FormatLine(m_szCmd, sizeof m_szCmd, ":FETCH:RFRX:%s?", kind.kind) ||
        !Query(*this, m_szCmd, reply, kReplySize))
        return 0;
    return ReplyFields(reply).Number(1, *ber) ? 1 : 0;
}

int GSMWT4400::Func_InitBerMeasure()
{
    if (!HasManager(*this))
        return 0;
    char reply[kBerStatusSize + 1] = {};
    bool closed = false;
    for (int round = 0; round < kMaxBerSetupRounds && !closed; ++round) {
        // The tester is taken to follow: these results are not used.
        Write(*this, "CONFIGURE:GSM:BER:LOOP NONR");
        Write(*this, "CONF:GSM:BER:COUNT 10000");
        Write(*this, ":CALL:LOOP ON");
        closed = PollStatusInto(*this, kLoopSetUpPoll, reply, kBerStatusSize) == PollOutcome::Accepted;
    }
    if (!closed)
        return 0;
    talvane::Sleep(kLoopSetUp);
    DrainErrorQueue(reply, kBerStatusSize);
    Write(*this, ":MEAS:RFRX:BER:ALL");
    return 1;
}

int GSMWT4400::Func_FetchBerValue(float* ber)
{
    if (!HasManager(*this) || !talvane::Given(ber))
        return 0;
    char reply[kReplySize + 1] = {};
    Query(*this, ":FETCH:RFRX:BER:ALL?", reply, kReplySize);
    const bool read = ReplyFields(reply).Number(0, *ber);
    DrainErrorQueue(reply, kReplySize);
    return read ? 1 : 0;
}

int GSMWT4400::Func_GetGsmRxReport(float* level)
{
    if (!HasManager(*this) || !talvane::Given(level))
        return 0;
    char reply[kReplySize + 1] = {};
    // The mobile's report settles after a few readings; read again while it
    // stays high.
    for (int reading = 1;; ++reading) {
        if (!Query(*this, ":CALL:MSIN:RXL?", reply, kReplySize))
            return 0;
        const double corrected = talvane::AtofC(reply) - kRxLevelOffset;
        *level = static_cast<float>(corrected);
        if (reading == kRxLevelReadings || corrected <= kRxLevelSettled)
            return 1;
    }
}

int GSMWT4400::Func_BlerSet() { return 0; }

int GSMWT4400::Func_BlerCnd() { return 0; }

int GSMWT4400::Func_GetBler(float* /*bler*/) { return 0; }
