// The bus access of GSMWT4400: formatted writes, queries, the status poll and
// the error-queue scan.

#include "GsmBus.h"

#include "../exchange/ErrorQueue.h"
#include "../gpib/GpibManager.h"
#include "../platform/CLocale.h"
#include "../platform/Sleep.h"

#include <cstring>

namespace talvane {
namespace gsm {
namespace {
StatusReading ReadStatus(GSMWT4400& driver, const StatusPoll& poll)
{
    char* reply = poll.buffer ? poll.buffer : driver.m_szCmd;
    if (!Query(driver, poll.query, reply, poll.readCount))
        return {false, -1};
    return {true, StatusValue(reply)};
}
}  // namespace

bool HasManager(const GSMWT4400& driver) { return driver.m_pGpibManager != nullptr; }

bool WriteCommandBuffer(GSMWT4400& driver) { return Write(driver, driver.m_szCmd); }

bool Write(GSMWT4400& driver, const char* line)
{
    return HasManager(driver) && driver.m_pGpibManager->SysWrite(line);
}

bool Query(GSMWT4400& driver, const char* line, char* reply, int readCount)
{
    if (!HasManager(driver))
        return false;
    if (readCount == 0)
        return driver.m_pGpibManager->SysQuery(line, reply);
    return driver.m_pGpibManager->SysQueryLen(line, reply, readCount);
}

bool DriverLink::Write(const char* line) { return gsm::Write(m_driver, line); }

bool DriverLink::Read(char* reply, int size)
{
    return HasManager(m_driver) && m_driver.m_pGpibManager->SysRead(reply, size);
}

bool DriverLink::Query(const char* line, char* reply, int count) { return gsm::Query(m_driver, line, reply, count); }

int StatusValue(const char* reply) { return AtoiC(reply); }

PollOutcome PollStatus(GSMWT4400& driver, const StatusPoll& poll,
                       const std::function<void(int pass, int status)>& beforeCheck)
{
    StatusReading reading = ReadStatus(driver, poll);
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
        reading = ReadStatus(driver, poll);
        if (!reading.answered && poll.failedQueryEnds)
            return PollOutcome::QueryFailed;
        if (pass == poll.passes)
            return PollOutcome::Exhausted;
    }
}

int ScanErrorQueue(GSMWT4400& driver, char* buffer, int readCount, std::initializer_list<const char*> marks)
{
    exchange::DrainPolicy policy;
    policy.readCount = readCount;
    DriverLink link(driver);
    return exchange::DrainErrorQueue(link, policy, buffer, marks);
}

bool SameText(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace gsm
}  // namespace talvane
