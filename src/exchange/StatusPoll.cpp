// The status poll over a surface's link.

#include "StatusPoll.h"

#include "../platform/CLocale.h"
#include "../platform/Sleep.h"
#include "../platform/StatusPacing.h"

namespace talvane {
namespace exchange {
namespace {

struct StatusReading {
    bool answered;
    int status;
};

StatusReading ReadStatus(const Link& link, const StatusPoll& poll, char* reply, int readCount)
{
    if (!link.Query(poll.query, reply, readCount))
        return {false, -1};
    return {true, StatusValue(reply)};
}

void Pause(const StatusPoll& poll, unsigned long milliseconds)
{
    if (poll.alertable)
        SleepEx(milliseconds, true);
    else
        Sleep(milliseconds);
}

// One wait of the poll. Paced, it is slices of the pacing interval that add
// up to the wait, a status query after each but the last; the first reply
// that ends takes, or the first query that fails, ends the wait early and
// stands for the query that would follow it. True, with that reading, when it
// did.
bool Wait(const Link& link, const StatusPoll& poll, unsigned long milliseconds, bool paced, bool (*ends)(int status),
          char* reply, int readCount, StatusReading& early)
{
    const unsigned long slice = paced ? StatusPacingMs() : 0;
    if (slice == 0 || slice >= milliseconds) {
        Pause(poll, milliseconds);
        return false;
    }
    unsigned long left = milliseconds;
    for (; left > slice; left -= slice) {
        Pause(poll, slice);
        early = ReadStatus(link, poll, reply, readCount);
        if (!early.answered || ends(early.status))
            return true;
    }
    Pause(poll, left);
    return false;
}

// The lead-in waits and the first query.
StatusReading FirstReading(const Link& link, const StatusPoll& poll, char* reply, int readCount)
{
    StatusReading early{false, -1};
    bool (*const ends)(int status) = poll.leadInEnds ? poll.leadInEnds : poll.accepts;
    for (int wait = 0; wait < poll.leadIns; ++wait)
        if (Wait(link, poll, poll.leadInMs, true, ends, reply, readCount, early))
            return early;
    return ReadStatus(link, poll, reply, readCount);
}

}  // namespace

int StatusValue(const char* reply) { return AtoiC(reply); }

PollOutcome PollStatus(const Link& link, const StatusPoll& poll, char* reply, int readCount,
                       const std::function<void(int pass, int status)>& beforeCheck)
{
    StatusReading reading = FirstReading(link, poll, reply, readCount);
    if (!reading.answered && poll.failedQueryEnds)
        return PollOutcome::QueryFailed;
    for (int pass = 1;; ++pass) {
        if (beforeCheck)
            beforeCheck(pass, reading.status);
        if (reading.answered && poll.accepts(reading.status))
            return PollOutcome::Accepted;
        if (pass == poll.passes && !poll.trailingQuery)
            return PollOutcome::Exhausted;
        StatusReading early{false, -1};
        if (poll.pauseMs > 0 &&
            Wait(link, poll, poll.pauseMs, pass < poll.passes, poll.accepts, reply, readCount, early))
            reading = early;
        else
            reading = ReadStatus(link, poll, reply, readCount);
        if (!reading.answered && poll.failedQueryEnds)
            return PollOutcome::QueryFailed;
        if (pass == poll.passes)
            return PollOutcome::Exhausted;
    }
}

}  // namespace exchange
}  // namespace talvane
