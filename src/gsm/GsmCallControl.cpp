// GSMWT4400 call control: waiting for the GSM call, EGPRS attach, starting and
// stopping packet transfer, handover, release and detach, the connection
// check and the error-queue drain between polls.

#include <talvane/GSMWT4400.h>

#include "GsmBus.h"

#include <src/platform/Sleep.h>

#include <cstring>

namespace {

using talvane::gsm::HasManager;
using talvane::gsm::kGsmCondition;
using talvane::gsm::PollOutcome;
using talvane::gsm::PollStatus;
using talvane::gsm::PollStatusInto;
using talvane::gsm::StatusPoll;
using talvane::gsm::Write;

constexpr int kLocalReplySize = 1024;

// The EGPRS signalling condition: 1 attached without transfer, bit value 4
// transfer running, 0 detached. Each member asks in its own form.
const char kEgprsCondition[] = ":STAT:OPER:SIGN:EGPR:COND?";
const char kEgprsConditionTransfer[] = "STAT:OPER:SIGN:EGPR:COND?";
const char kEgprsConditionAttach[] = "STAT:OPER:SIGN:EGPRS:COND?";
const char kEgprsConditionRunning[] = " STAT:OPER:SIGN:EGPR:COND?";

bool CallConnected(int status) { return (status & 4) != 0; }
bool TransferOrAttached(int status) { return (status & 5) != 0; }
bool TransferRunning(int status) { return (status & 4) != 0; }
bool Attached(int status) { return (status & 1) != 0; }
bool ExactlyAttached(int status) { return status == 1; }
bool ExactlyRunning(int status) { return status == 5; }
bool AttachedOrDetached(int status) { return status == 1 || status == 0; }
bool Detached(int status) { return status == 0; }

// The waits of call control, by member. Where a row does not end on a failed
// query, such a query is a status not accepted in that pass.
constexpr StatusPoll kCallConnectedPoll =
    StatusPoll::Until(kGsmCondition, CallConnected).Named("GSMWT4400::Func_GSM_Connect", "call connected")
        .Passes(10).PausingAlertable(500).LeadIn(1, 500).QueryingAfterLastPass().EndingOnFailedQuery();
constexpr StatusPoll kAttachedPoll =
    StatusPoll::Until(kEgprsConditionAttach, ExactlyAttached).Named("GSMWT4400::Func_CkAtt", "attached")
        .Passes(39).PausingAlertable(1000).LeadIn(1, 1000).QueryingAfterLastPass().EndingOnFailedQuery();
// Func_CkAtt's own waits: after the attach asked again of a detached
// handset, before the slots are set up, and after they are.
constexpr talvane::FixedWait kAttachAskedAgain{{"GSMWT4400::Func_CkAtt", "attach asked again"}, 100, true};
constexpr talvane::FixedWait kBeforeTheSlots{{"GSMWT4400::Func_CkAtt", "before the slots"}, 100, true};
constexpr talvane::FixedWait kSlotsSetUp{{"GSMWT4400::Func_CkAtt", "slots set up"}, 500, false};
// The wait after a mode line: the status it accepts can already hold before
// the tester acts on the line (an attached handset before its transfer runs),
// so a paced wait ends early only on the status the line brings about.
constexpr StatusPoll TransferPhasePoll(const char* what, bool (*accepts)(int status), bool (*brought)(int status))
{
    return StatusPoll::Until(kEgprsConditionTransfer, accepts).Named("GSMWT4400::Func_CkTran", what).Passes(113)
        .PausingAlertable(100).LeadIn(2, 100).LeadInEndingOn(brought).QueryingAfterLastPass();
}
constexpr StatusPoll kTransferStartedPoll =
    StatusPoll::Until(kEgprsConditionTransfer, TransferOrAttached).Named("GSMWT4400::Func_EDGE_CkTran",
                                                                         "transfer started")
        .Passes(13).PausingAlertable(1000).LeadIn(2, 1000).LeadInEndingOn(TransferRunning).QueryingAfterLastPass()
        .EndingOnFailedQuery();
constexpr StatusPoll kTransferStoppedPoll =
    StatusPoll::Until(kEgprsCondition, ExactlyAttached).Named("GSMWT4400::Func_PdataStop", "transfer stopped")
        .Passes(100).Pausing(100).EndingOnFailedQuery();
// Func_EDGE_Detach: the transfer stopped, then detached; it drains the error
// queue on every pass instead of pausing.
constexpr StatusPoll kStoppedOrDetachedPoll =
    StatusPoll::Until(kEgprsCondition, AttachedOrDetached).Named("GSMWT4400::Func_EDGE_Detach",
                                                                 "transfer stopped or detached")
        .Passes(30).QueryingAfterLastPass();
constexpr StatusPoll kDetachedPoll =
    StatusPoll::Until(kEgprsCondition, Detached).Named("GSMWT4400::Func_EDGE_Detach", "detached").Passes(100)
        .LeadIn(1, 1000).QueryingAfterLastPass();
// Func_CheckEDGECondition, which pauses before each check.
constexpr StatusPoll kRunningPoll =
    StatusPoll::Until(kEgprsConditionRunning, ExactlyRunning).Named("GSMWT4400::Func_CheckEDGECondition",
                                                                    "transfer running")
        .Passes(150).PausingBeforeEachCheck(100);
// Func_RelaseCall's wait for the release, before the condition is asked.
constexpr talvane::FixedWait kRelease{{"GSMWT4400::Func_RelaseCall", "the release"}, 500, true};

int ResultOf(PollOutcome outcome) { return outcome == PollOutcome::Accepted ? 1 : 0; }

void RequestAttach(GSMWT4400& driver)
{
    Write(driver, ":CONF:GSM:BS:LAI:LAC 1");
    Write(driver, "CONF:EGPR:BS:ATT ON");
}

// One step of Func_CkTran: the mode line, then the status it must reach.
struct TransferPhase {
    const char* line;
    StatusPoll poll;
    bool clearBuffer;
};

const TransferPhase kTransferPhases[] = {
    {":CALL:EGPR:MODE TX", TransferPhasePoll("transfer started", TransferOrAttached, TransferRunning), false},
    {":CALL:EGPR:MODE STOP", TransferPhasePoll("transfer stopped", Attached, ExactlyAttached), true},
    {":CALL:EGPR:MODE STOP", TransferPhasePoll("transfer stopped", Attached, ExactlyAttached), true},
    {":CALL:EGPR:MODE TX", TransferPhasePoll("transfer running", ExactlyRunning, ExactlyRunning), true},
};

}  // namespace

bool GSMWT4400::DrainErrorQueue(char* buffer, int readCount)
{
    return talvane::gsm::ScanErrorQueue(*this, buffer, readCount, {"No error"}) == 0;
}

int GSMWT4400::Func_GSM_Connect()
{
    if (!HasManager(*this))
        return 0;
    return ResultOf(PollStatus(*this, kCallConnectedPoll));
}

int GSMWT4400::Func_CkAtt()
{
    if (!HasManager(*this))
        return 0;
    char reply[kLocalReplySize] = {};
    RequestAttach(*this);
    const PollOutcome outcome = PollStatus(*this, kAttachedPoll, [this, &reply](int pass, int status) {
        if (pass % 10 == 0)
            RequestAttach(*this);
        DrainErrorQueue(reply);
        if (status == 0) {
            RequestAttach(*this);
            talvane::Sleep(kAttachAskedAgain);
        }
    });
    if (outcome != PollOutcome::Accepted)
        return 0;
    // One slot up and one down; the tester is taken to follow.
    talvane::Sleep(kBeforeTheSlots);
    Write(*this, "CONF:EGPR:MSTA:MSL 1");
    talvane::gsm::Query(*this, "*OPC?", reply);
    DrainErrorQueue(reply);
    Write(*this, ":CONF:EGPR:BS:MSL 1");
    talvane::gsm::Query(*this, "*OPC?", reply);
    talvane::Sleep(kSlotsSetUp);
    DrainErrorQueue(reply);
    return 1;
}

int GSMWT4400::Func_CkTran()
{
    if (!HasManager(*this))
        return 0;
    char reply[kLocalReplySize] = {};
    for (const TransferPhase& phase : kTransferPhases) {
        if (phase.clearBuffer)
            std::memset(m_szCmd, 0, sizeof m_szCmd);
        if (!Write(*this, phase.line))
            return 0;
        if (PollStatus(*this, phase.poll, [this, &reply](int, int) { DrainErrorQueue(reply); }) !=
            PollOutcome::Accepted)
            return 0;
    }
    return 1;
}

int GSMWT4400::Func_EDGE_CkTran()
{
    if (!Write(*this, ":CALL:EGPR:MODE TX"))
        return 0;
    return ResultOf(PollStatus(*this, kTransferStartedPoll));
}

int GSMWT4400::Func_HO(const CString& band, int channel, int powerLevel)
{
    if (!HasManager(*this))
        return 0;
    const bool pcs = band.Find("PCS") >= 0;
    const instr_SystType_Id target = pcs ? SYST_EGPRS_9001900 : SYST_EGPRS_9001800;
    if (target == m_eSystType)
        return Func_Set_TrafficChannel(channel) && Func_MsTxl1(powerLevel) ? 1 : 0;
    // The band is selected for the target computed here, so that a band text
    // such as "PCS1900" moves the connection to GSM9001900 as it asks.
    const bool done = Func_PdataStop() && talvane::gsm::SelectEgprsBand(*this, pcs) &&
                      Func_Set_TrafficChannel(channel) && Func_MsTxl1(powerLevel) && Func_CkAtt() &&
                      Func_EDGE_CkTran();
    return done ? 1 : 0;
}

void GSMWT4400::Func_RelaseCall()
{
    if (!HasManager(*this))
        return;
    Write(*this, ":CALL:BSR");
    talvane::Sleep(kRelease);
    talvane::gsm::Query(*this, kGsmCondition, m_szCmd);
}

int GSMWT4400::Func_PdataStop()
{
    if (!Write(*this, ":CALL:EGPR:MODE STOP"))
        return 0;
    return ResultOf(PollStatus(*this, kTransferStoppedPoll));
}

int GSMWT4400::Func_EDGE_Detach()
{
    if (!HasManager(*this))
        return 0;
    // Nothing here is tested: the member reports 1 whatever the tester did.
    talvane::gsm::Query(*this, kEgprsCondition, m_szCmd);
    Write(*this, ":CALL:EGPR:MODE STOP");
    const auto drain = [this](int, int) { DrainErrorQueue(m_szCmd); };
    PollStatus(*this, kStoppedOrDetachedPoll, drain);
    Write(*this, ":CALL:EGPR:MODE DET");
    PollStatus(*this, kDetachedPoll, drain);
    return 1;
}

int GSMWT4400::Func_CheckConnStatus()
{
    if (!HasManager(*this))
        return 0;
    char reply[kLocalReplySize + 1] = {};
    // "IDLE mode" is looked for first: a reply with both texts means idle.
    return talvane::gsm::ScanErrorQueue(*this, reply, kLocalReplySize, {"IDLE mode", "No error"}) == 1 ? 1 : 0;
}

void GSMWT4400::Func_CheckEDGECondition()
{
    if (!HasManager(*this))
        return;
    char reply[kCmdSize] = {};
    PollStatusInto(*this, kRunningPoll, reply, 0);
}
