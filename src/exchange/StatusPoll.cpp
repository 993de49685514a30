// The status poll over a surface's link.

#include "StatusPoll.h"

#include "../platform/CLocale.h"
#include "../platform/Sleep.h"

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

}  // namespace

int StatusValue(const char* reply) { return AtoiC(reply); }

PollOutcome PollStatus(const Link& link, const StatusPoll& poll, char* reply, int readCount,
                       const std::function<void(int pass, int status)>& beforeCheck)
{
    StatusReading reading = ReadStatus(link, poll, reply, readCount);
    if (!reading.answered && poll.failedQueryEnds)
        return PollOutcome::QueryFailed;
    for (int pass = 1;; ++pass) {
        if (beforeCheck)
            beforeCheck(pass, reading.status);
        if (reading.answered && poll.accepts(reading.status))
            return PollOutcome::Accepted;
        if (pass == poll.passes && !poll.trailingQuery)
            return PollOutcome::Exhausted;
        if (poll.pauseMs > 0) {
            if (poll.alertable)
                SleepEx(poll.pauseMs, true);
            else
                Sleep(poll.pauseMs);
        }
        reading = ReadStatus(link, poll, reply, readCount);
        if (!reading.answered && poll.failedQueryEnds)
            return PollOutcome::QueryFailed;
        if (pass == poll.passes)
            return PollOutcome::Exhausted;
    }
}

}  // namespace exchange
}  // namespace talvane
