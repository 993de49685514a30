// The waits of the demo plan by the check they fall in, as the library's
// members make them.

#include "WaitOwners.h"

#include <cstring>

namespace talvane_profile {
namespace {

// Two pairs of names for plain bools, to make the rows readable; the compiler does not notice a
// name of one pair in the other's column.
constexpr bool kPlain = false;
constexpr bool kAlertable = true;
constexpr bool kSettle = false;
constexpr bool kStatus = true;

// Rows of the same check differ in length or in alertable, which is what tells them apart:
// "handover" has 100 ms twice, once plain and once alertable. A new row that repeats all three
// would never be found, since the first exact match wins.
const WaitOwner kOwners[] = {
    {"connect", 200, kPlain, "GpibConnect", "the open's settle", kSettle},
    {"error_queue_empty", 200, kPlain, "GpibReset", "before the error queue is read", kSettle},
    {"identify", 200, kPlain, "GpibDisConnect", "the close's settle", kSettle},
    {"tool_open", 200, kPlain, "CTalvaneTool::SysOpenGpib", "the open's settle", kSettle},
    {"edge_option", 10, kPlain, "CTalvaneTool::SYS_CHECK_Firmware", "before the options are read", kSettle},
    {"tx_power_pcl_*", 150, kPlain, "CTalvaneTool::GSM_TxPwrMeasure", "the handset's power settling", kSettle},
    {"after cal_phase_error_peak", 200, kPlain, "CTalvaneTool::SysCloseGpib", "the close's settle", kSettle},
    {"driver_open", 200, kPlain, "GSMWT4400::Func_Connect", "the open's settle", kSettle},
    {"call_connected", 500, kAlertable, "GSMWT4400::Func_GSM_Connect", "the call set-up", kStatus},
    {"ber_class_ii", 100, kPlain, "GSMWT4400::Func_GetGsmBer", "the test loop closing", kStatus},
    {"after call_held", 500, kAlertable, "GSMWT4400::Func_RelaseCall", "the release", kStatus},
    {"attached", 1000, kAlertable, "GSMWT4400::Func_CkAtt", "the attach", kStatus},
    {"attached", 100, kAlertable, "GSMWT4400::Func_CkAtt", "the attach asked again, and the slots", kStatus},
    {"attached", 500, kPlain, "GSMWT4400::Func_CkAtt", "the slots set up", kSettle},
    {"transfer", 1000, kAlertable, "GSMWT4400::Func_EDGE_CkTran", "the transfer start", kStatus},
    {"after transfer", 100, kPlain, "GSMWT4400::Func_CheckEDGECondition", "before each check of the transfer",
     kStatus},
    {"handover", 100, kPlain, "GSMWT4400::Func_HO", "the transfer stop (Func_PdataStop)", kStatus},
    {"handover", 1000, kAlertable, "GSMWT4400::Func_HO",
     "the attach and the transfer start (Func_CkAtt, Func_EDGE_CkTran)", kStatus},
    {"handover", 100, kAlertable, "GSMWT4400::Func_HO", "the attach asked again, and the slots (Func_CkAtt)",
     kStatus},
    {"handover", 500, kPlain, "GSMWT4400::Func_HO", "the slots set up (Func_CkAtt)", kSettle},
    {"transfer_stopped", 100, kPlain, "GSMWT4400::Func_PdataStop", "the transfer stop", kStatus},
    {"detached", 1000, kPlain, "GSMWT4400::Func_EDGE_Detach", "the detach", kStatus},
    {"after detached", 200, kPlain, "GSMWT4400::Func_Disconnect", "the close's settle", kSettle},
};

// A final '*' makes the rest a prefix, which the star may also follow with nothing:
// "tx_power_pcl_*" takes "tx_power_pcl_5" and "tx_power_pcl_" alike. A text shorter than the
// prefix does not match.
bool Matches(const char* pattern, const std::string& during)
{
    const std::size_t length = std::strlen(pattern);
    if (length > 0 && pattern[length - 1] == '*')
        return during.compare(0, length - 1, pattern, length - 1) == 0;
    return during == pattern;
}

}  // namespace

// Exact lengths are tried over the whole table first, settles included, so a sleep that fits a row
// is never taken for a piece of a longer one: "attached", 100, alertable gives the row of 100, not
// that of 1000.
const WaitOwner* OwnerOf(const std::string& during, unsigned long ms, bool alertable)
{
    for (const WaitOwner& owner : kOwners)
        if (owner.ms == ms && owner.alertable == alertable && Matches(owner.during, during))
            return &owner;
    // Under status pacing a status wait comes as sleeps of the pacing
    // interval: each is the check's longest status wait that holds it.
    const WaitOwner* paced = nullptr;
    // Only status rows count here, so a settle of an unlisted length finds no owner by way of a
    // longer settle. For "attached", 50, alertable, both 1000 and 100 are long enough and the 1000
    // wins.
    for (const WaitOwner& owner : kOwners)
        if (owner.status && owner.ms > ms && owner.alertable == alertable && Matches(owner.during, during) &&
            (!paced || owner.ms > paced->ms))
            paced = &owner;
    return paced;
}

}  // namespace talvane_profile
