#pragma once
// Polling a status of the tester: a first query, then passes that each
// examine the last status and, unless it is accepted, pause and query again.
// A poll is a row built from named steps, so that a reader sees what it waits
// for, how often, and what it does on the way:
//   StatusPoll::Until(kGsmCondition, CallConnected).Named("GSMWT4400::Func_GSM_Connect", "call connected")
//       .Passes(10).PausingAlertable(500).QueryingAfterLastPass().EndingOnFailedQuery()
// Its name is what the wait hook hears of every wait of the poll, as a
// status wait of that member.
// Its waits (the lead-in before the first query, the pause between passes)
// are each one sleep, or, with the host's status pacing on, a budget of the
// same length on the pacing clock, spent in slices of the pacing interval each
// with a status query, so that a status the tester already shows ends the
// wait early and the wait, its queries' bus time included, ends no later than
// unpaced (see StatusPacing.h).

#include "Link.h"

#include <src/platform/Sleep.h>

#include <functional>

namespace talvane {
namespace exchange {

struct StatusPoll {
    WaitName name{nullptr, nullptr};
    const char* query = nullptr;
    bool (*accepts)(int status) = nullptr;
    int passes = 1;
    unsigned long pauseMs = 0;  // 0: no pause
    bool alertable = false;     // SleepEx(pauseMs, true) rather than Sleep(pauseMs)
    int leadIns = 0;            // waits of leadInMs before the first query
    unsigned long leadInMs = 0;
    bool (*leadInEnds)(int status) = nullptr;  // null: accepts
    unsigned long checkPauseMs = 0;  // before each pass's check; 0: none
    bool trailingQuery = false;
    bool failedQueryEnds = false;

    // Asks query until accepts takes the status at the start of its reply.
    static constexpr StatusPoll Until(const char* query, bool (*accepts)(int status))
    {
        StatusPoll poll;
        poll.query = query;
        poll.accepts = accepts;
        return poll;
    }
    // The member that polls and what it waits for.
    constexpr StatusPoll Named(const char* member, const char* what) const
    {
        StatusPoll poll = *this;
        poll.name = WaitName{member, what};
        return poll;
    }
    constexpr StatusPoll Passes(int count) const
    {
        StatusPoll poll = *this;
        poll.passes = count;
        return poll;
    }
    constexpr StatusPoll Pausing(unsigned long milliseconds) const { return Paused(milliseconds, false); }
    constexpr StatusPoll PausingAlertable(unsigned long milliseconds) const { return Paused(milliseconds, true); }
    // count waits of the pause's kind, each of milliseconds, before the first
    // query: the member's wait for the tester to act on what it was just sent.
    constexpr StatusPoll LeadIn(int count, unsigned long milliseconds) const
    {
        StatusPoll poll = *this;
        poll.leadIns = count;
        poll.leadInMs = milliseconds;
        return poll;
    }
    // A paced lead-in ends early only on a status that ends takes, where
    // accepts also takes a status that holds before the tester has acted on
    // what it was just sent (an attached handset before its transfer runs).
    // Every status ends takes, accepts must take too.
    constexpr StatusPoll LeadInEndingOn(bool (*ends)(int status)) const
    {
        StatusPoll poll = *this;
        poll.leadInEnds = ends;
        return poll;
    }
    // A pause of the pause's kind at the start of every pass, between the
    // status read and its check (the last reply is examined only after it).
    // Never paced: it stands between a reply and its check, not before a
    // query.
    constexpr StatusPoll PausingBeforeEachCheck(unsigned long milliseconds) const
    {
        StatusPoll poll = *this;
        poll.checkPauseMs = milliseconds;
        return poll;
    }
    // The last pass still pauses and queries; that reply is not examined.
    // That pause is never paced: its reply cannot change the outcome.
    constexpr StatusPoll QueryingAfterLastPass() const
    {
        StatusPoll poll = *this;
        poll.trailingQuery = true;
        return poll;
    }
    // A failed query ends the poll; without this it counts as a status that is
    // not accepted, and the passes go on.
    constexpr StatusPoll EndingOnFailedQuery() const
    {
        StatusPoll poll = *this;
        poll.failedQueryEnds = true;
        return poll;
    }

private:
    constexpr StatusPoll Paused(unsigned long milliseconds, bool alertably) const
    {
        StatusPoll poll = *this;
        poll.pauseMs = milliseconds;
        poll.alertable = alertably;
        return poll;
    }
};

enum class PollOutcome { Accepted, Exhausted, QueryFailed };

// The status word at the start of a reply.
int StatusValue(const char* reply);

// Runs the poll, each query's reply read into reply with the link's read
// count. beforeCheck, when given, runs at the start of every pass with the
// pass number (from 1) and the status it examines (-1 when the last query
// failed).
PollOutcome PollStatus(const Link& link, const StatusPoll& poll, char* reply, int readCount,
                       const std::function<void(int pass, int status)>& beforeCheck = {});

}  // namespace exchange
}  // namespace talvane
