// The status poll over a surface's link.

#include "StatusPoll.h"

#include <src/platform/CLocale.h>
#include <src/platform/Sleep.h>
#include <src/platform/StatusPacing.h>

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

// Microseconds on the pacing clock since start.
unsigned long long Since(unsigned long long start)
{
    const unsigned long long now = PacingClockUs();
    return now > start ? now - start : 0;
}

// A status query of the poll; under pacing timed on the pacing clock, so that
// the paced waits after it know what each query of theirs costs.
StatusReading TimedReadStatus(const Link& link, const StatusPoll& poll, char* reply, int readCount)
{
    if (StatusPacingMs() == 0)
        return ReadStatus(link, poll, reply, readCount);
    const unsigned long long start = PacingClockUs();
    const StatusReading reading = ReadStatus(link, poll, reply, readCount);
    if (reading.answered)
        NoteStatusTurnaround(Since(start));
    return reading;
}

// A sleep of the poll's wait of whole milliseconds: the wait itself, or a
// slice of it.
void Pause(const StatusPoll& poll, unsigned long whole, unsigned long milliseconds)
{
    Sleep(WaitKind::Status, poll.name, whole, milliseconds, poll.alertable);
}

// One wait of the poll, before the query that follows it. Paced, it is a
// budget of the wait's length on the pacing clock: a slice of the pacing
// interval and a status query after it, for as long as another slice and a
// query of the last turnaround fit within what is left, then one sleep to the
// budget's end (never past the wait's length in sleeps, whatever the clock
// says), so that the query after the wait ends when it would unpaced. The
// first reply that ends takes, or the first query that fails, ends the wait
// early and stands for the query that would follow it. True, with that
// reading, when it did.
bool Wait(const Link& link, const StatusPoll& poll, unsigned long milliseconds, bool paced, bool (*ends)(int status),
          char* reply, int readCount, StatusReading& early)
{
    const unsigned long slice = paced ? StatusPacingMs() : 0;
    if (slice == 0 || slice >= milliseconds) {
        Pause(poll, milliseconds, milliseconds);
        return false;
    }
    const unsigned long long budget = milliseconds * 1000ULL;
    const unsigned long long start = PacingClockUs();
    unsigned long long slept = 0;
    for (;;) {
        const unsigned long long elapsed = Since(start);
        const unsigned long long spent = elapsed > slept ? elapsed : slept;
        const unsigned long long left = budget > spent ? budget - spent : 0;
        if (left <= slice * 1000ULL + StatusTurnaroundUs()) {
            if (left >= 1000)
                Pause(poll, milliseconds, static_cast<unsigned long>(left / 1000));
            return false;
        }
        Pause(poll, milliseconds, slice);
        slept += slice * 1000ULL;
        early = TimedReadStatus(link, poll, reply, readCount);
        if (!early.answered || ends(early.status))
            return true;
    }
}

// The lead-in waits and the first query.
StatusReading FirstReading(const Link& link, const StatusPoll& poll, char* reply, int readCount)
{
    StatusReading early{false, -1};
    bool (*const ends)(int status) = poll.leadInEnds ? poll.leadInEnds : poll.accepts;
    for (int wait = 0; wait < poll.leadIns; ++wait)
        if (Wait(link, poll, poll.leadInMs, true, ends, reply, readCount, early))
            return early;
    return TimedReadStatus(link, poll, reply, readCount);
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
        if (poll.checkPauseMs > 0)
            Pause(poll, poll.checkPauseMs, poll.checkPauseMs);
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
            reading = TimedReadStatus(link, poll, reply, readCount);
        if (!reading.answered && poll.failedQueryEnds)
            return PollOutcome::QueryFailed;
        if (pass == poll.passes)
            return PollOutcome::Exhausted;
    }
}

}  // namespace exchange
}  // namespace talvane
