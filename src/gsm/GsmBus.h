#pragma once
// How the members of GSMWT4400 reach the tester: command lines formatted into
// the driver's 400-character buffer (refused when they would not fit), writes
// and status queries through its manager (failing, with nothing sent, when the
// driver has none), the signalling-condition poll that call control and the
// bit error test share, the scan of the tester's error queue, and the band
// selection that set-up and handover share.

#include <talvane/GSMWT4400.h>

#include "../exchange/Link.h"
#include "../platform/CLocale.h"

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

// The signalling condition word at the start of a status reply.
int StatusValue(const char* reply);

// A status query into m_szCmd (or the plan's buffer) and its value.
struct StatusReading {
    bool answered;
    int status;
};

// One status poll: a first query, then passes that each examine the last
// status and, unless it is accepted, pause and query again.
struct StatusPoll {
    const char* query;
    bool (*accepts)(int status);
    int passes;
    // The last pass still pauses and queries; that reply is not examined.
    bool trailingQuery;
    // A failed query ends the poll; otherwise it counts as a status that is
    // not accepted and the passes go on.
    bool failedQueryEnds;
    unsigned long pauseMs;  // 0: no pause
    bool alertable;         // SleepEx(pauseMs, true) rather than Sleep(pauseMs)
    char* buffer;           // null: m_szCmd
    int readCount;          // as for Query
};

enum class PollOutcome { Accepted, Exhausted, QueryFailed };

// Runs the poll. beforeCheck, when given, runs at the start of every pass
// with the pass number (from 1) and the status it examines (-1 when the last
// query failed).
PollOutcome PollStatus(GSMWT4400& driver, const StatusPoll& poll,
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
