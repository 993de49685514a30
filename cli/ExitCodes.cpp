// The exit status table and its help text.

#include "ExitCodes.h"

#include <cstdio>

namespace talvane_cli {
namespace {

// Builds the exit status section of a help footer from one table. Each row ties a status and its
// meaning to the command group that returns it; ExitTable walks the rows in order, keeps those of
// the group asked for, and closes with the usage row, which belongs to no group. The numbers come
// from the header's enumerators, so a changed value reaches the help by itself, while a new
// enumerator appears there only once a row is added for it.
struct ExitRow {
    // Needed because the same number means different things by group: 1 is a failed write or read
    // for Commands, but an unreadable file for TraceShow.
    ExitOf of;
    // A plain int, since the rows take their values from several unrelated enums, which convert to
    // it implicitly.
    int code;
    const char* meaning;
};

// Rows print in the order they stand here, so keep each group's statuses ascending.
const ExitRow kExitRows[] = {
    {ExitOf::Commands, kDone, "done"},
    {ExitOf::Commands, kFailed, "the write or read failed (the shell: a command of the session failed)"},
    {ExitOf::Commands, kCannotOpen, "the tester could not be opened"},
    {ExitOf::Commands, kNoSimulation, "the simulated station could not start"},
    {ExitOf::Demo, kDemoPassed, "every check and measurement passed"},
    {ExitOf::Demo, kDemoFailed, "a check or measurement failed"},
    {ExitOf::Demo, kDemoNotDone,
     "the run could not be done (no simulated station, the tester did not answer the connection, a --station did "
     "not answer in its protocol, a file could not be written), or it was stopped (Ctrl-C or SIGTERM: what was "
     "measured is printed and written, marked stopped)"},
    {ExitOf::TraceShow, kTraceShown, "the trace was printed"},
    {ExitOf::TraceShow, kTraceUnreadable,
     "the file cannot be read, is no regular file, holds a line that is no trace line or holds no call"},
    {ExitOf::Replay, kReplayMatches, "every recorded call replays to its recorded result"},
    {ExitOf::Replay, kReplayDiffers,
     "a recorded call replays to another result, or a read's ibcntl is not the count of its bytes"},
    {ExitOf::Replay, kReplayUnreadable,
     "the file cannot be read, is no regular file, holds a line that is no trace line or holds no call"},
    {ExitOf::Serve, kServeStopped, "stopped: Ctrl-C or SIGTERM, or with --once its connection closed"},
    {ExitOf::Serve, kServeCannotListen, "cannot listen on the address and port"},
    {ExitOf::Serve, kServeNoSimulation, "the simulated station could not start"},
    {ExitOf::Results, kResultsDone, "done"},
    {ExitOf::Results, kResultsRefused,
     "a record was refused (the file and its first bad key are named; the other files were stored)"},
    {ExitOf::Results, kResultsUnusable,
     "the store (or the queue) could not be opened, read or written: a folder, a FIFO, read-only, a full disk, a "
     "damaged file, another program's database, a newer store, a server that did not answer; nothing "
     "half-written (and a build without a results store); or rejudge's limit file was refused, or a page or "
     "CSV file could not be written (an earlier one is kept)"},
    {ExitOf::Line, kLineRan, "every station ran its handsets (passed or failed, their records stored)"},
    {ExitOf::Line, kLineNotRun,
     "a station could not run (a run not done: its record not stored, the simulated station did not start), "
     "or the line was stopped (Ctrl-C or SIGTERM)"},
};

// CLI11 gives its usage errors codes from 100 up (104 a value that is not a
// number, 105 one out of range, 106 a required argument missing, 109 an
// argument it does not know).
constexpr const char* kUsageRow = "  100 and up  the command line was not understood (one line on standard error says why)\n";

}  // namespace

// A group without rows would still give the heading and the usage row.
std::string ExitTable(ExitOf of)
{
    std::string text = "Exit status:\n";
    for (const ExitRow& row : kExitRows) {
        if (row.of != of)
            continue;
        // The code in its column; the meaning whole, however long.
        char code[24];
        // Two spaces, the number padded to 11 and one space make 14 characters, the width of "
        // 100 and up  ", so the meanings line up. The longest int also has 11 characters, so 24
        // bytes suffice.
        std::snprintf(code, sizeof code, "  %-11d ", row.code);
        text += code;
        text += row.meaning;
        text += '\n';
    }
    return text + kUsageRow;
}

}  // namespace talvane_cli
