// The bus access of GSMWT4400: formatted writes, queries, its link for the
// exchanges, and the status poll and error-queue drain over that link.

#include "GsmBus.h"

#include <src/exchange/ErrorQueue.h>
#include <src/gpib/GpibManager.h>

#include <cstring>

namespace talvane {
namespace gsm {

bool HasManager(const GSMWT4400& driver) { return driver.m_pGpibManager != nullptr; }

bool WriteCommandBuffer(GSMWT4400& driver) { return Write(driver, driver.m_szCmd); }

bool Write(GSMWT4400& driver, const char* line)
{
    return HasManager(driver) && driver.m_pGpibManager->SysWrite(line);
}

bool Query(GSMWT4400& driver, const char* line, char* reply, int readCount)
{
    // Without a manager the reply buffer is left as the caller passed it.
    if (!HasManager(driver))
        return false;
    if (readCount == 0)
        return driver.m_pGpibManager->SysQuery(line, reply);
    return driver.m_pGpibManager->SysQueryLen(line, reply, readCount);
}

// The gsm:: prefix is needed: a plain Write here would find this member, not the namespace
// function.
bool DriverLink::Write(const char* line) { return gsm::Write(m_driver, line); }

bool DriverLink::Read(char* reply, int size)
{
    return HasManager(m_driver) && m_driver.m_pGpibManager->SysRead(reply, size);
}

bool DriverLink::Query(const char* line, char* reply, int count) { return gsm::Query(m_driver, line, reply, count); }

PollOutcome PollStatus(GSMWT4400& driver, const StatusPoll& poll,
                       const std::function<void(int pass, int status)>& beforeCheck)
{
    // Replies overwrite m_szCmd, so a command line kept there does not survive the poll.
    return PollStatusInto(driver, poll, driver.m_szCmd, 0, beforeCheck);
}

PollOutcome PollStatusInto(GSMWT4400& driver, const StatusPoll& poll, char* buffer, int readCount,
                           const std::function<void(int pass, int status)>& beforeCheck)
{
    DriverLink link(driver);
    return exchange::PollStatus(link, poll, buffer, readCount, beforeCheck);
}

int ScanErrorQueue(GSMWT4400& driver, char* buffer, int readCount, std::initializer_list<const char*> marks)
{
    exchange::DrainPolicy policy;
    policy.readCount = readCount;
    DriverLink link(driver);
    // The index follows the order of marks: with {"IDLE mode", "No error"}, 0 means idle and 1
    // means no error, so reordering a caller's list changes what its test means.
    return exchange::DrainErrorQueue(link, policy, buffer, marks);
}

// Case and length count, and neither pointer may be null. "PCS1900" does not equal "PCS", so
// Func_Ptband takes it to GSM9001800, whereas Func_HO searches for "PCS" within the text.
bool SameText(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace gsm
}  // namespace talvane
