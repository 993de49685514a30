#pragma once
// How the members of GSMWT4400 reach the tester: command lines formatted into
// the driver's 400-character buffer (refused when they would not fit), writes
// and status queries through its manager (failing, with nothing sent, when the
// driver has none), the driver's link for the exchanges with the tester, the
// status poll and the error-queue drain over that link, and the band
// selection that set-up and handover share.

#include <talvane/GSMWT4400.h>

#include <src/exchange/Link.h>
#include <src/exchange/StatusPoll.h>
#include <src/platform/CLocale.h>

#include <functional>
#include <initializer_list>

namespace talvane {
namespace gsm {

bool HasManager(const GSMWT4400& driver);

// Writes the line that m_szCmd holds.
bool WriteCommandBuffer(GSMWT4400& driver);

// Formats the line into m_szCmd and writes it. False, with nothing sent and
// m_szCmd unchanged, when the line with its NUL would not fit in 400
// characters; false also when the driver has no manager or the write fails.
template <typename... Args>
bool WriteFormatted(GSMWT4400& driver, const char* format, Args... args)
{
    return HasManager(driver) && FormatLine(driver.m_szCmd, sizeof driver.m_szCmd, format, args...) &&
           WriteCommandBuffer(driver);
}

// Writes a fixed line as it is.
bool Write(GSMWT4400& driver, const char* line);

// Query through the manager: readCount 0 reads with SysQuery (at most 400
// bytes), any other count with SysQueryLen and that count (a negative one
// fails with nothing sent).
bool Query(GSMWT4400& driver, const char* line, char* reply, int readCount = 0);

// The driver's link for the exchanges with the tester: writes, reads and
// queries through its manager, each failing with nothing sent when the driver
// has none; a query's count is as for Query.
class DriverLink {
public:
    explicit DriverLink(GSMWT4400& driver) : m_driver(driver) {}

    bool Write(const char* line);
    bool Read(char* reply, int size);
    bool Query(const char* line, char* reply, int count);

private:
    GSMWT4400& m_driver;
};

// The GSM signalling condition: bit value 4 a call connected, 8 the test loop
// closed. Call control and the bit error test both ask it.
constexpr char kGsmCondition[] = ":STAT:OPER:SIGN:COND?";

using exchange::PollOutcome;
using exchange::StatusPoll;

// Runs the poll through the driver's manager, each reply read into m_szCmd
// with SysQuery; beforeCheck as for exchange::PollStatus.
PollOutcome PollStatus(GSMWT4400& driver, const StatusPoll& poll,
                       const std::function<void(int pass, int status)>& beforeCheck = {});
// The same with the replies read into buffer, readCount as for Query.
PollOutcome PollStatusInto(GSMWT4400& driver, const StatusPoll& poll, char* buffer, int readCount,
                           const std::function<void(int pass, int status)>& beforeCheck = {});

// The driver's drain of the error queue into buffer, with readCount as for
// Query: no pause, the buffer searched only after an answered query, nothing
// after it. The index of the mark found first, or -1 at the bound (at once,
// nothing sent, for a negative readCount).
int ScanErrorQueue(GSMWT4400& driver, char* buffer, int readCount, std::initializer_list<const char*> marks);

// Whole-text byte comparison.
bool SameText(const char* a, const char* b);

// Band selection, shared by Func_Ptband and Func_HO (in GsmConfig.cpp): takes
// the tester to EGPRS with the type GSM9001900 (pcs) or GSM9001800, sets
// m_eSystType to 7 or 6 after a successful write, then asks "CONF:CSYS?"
// without reading its reply. 1, or 0 when the selection line failed.
int SelectEgprsBand(GSMWT4400& driver, bool pcs);

}  // namespace gsm
}  // namespace talvane
