#pragma once
// The talvane program's exit statuses, in one table: the commands that talk to
// the tester, the demo, and the usage errors CLI11 gives. --help prints the
// table as it stands here, so a station's script and the help never disagree.

#include <string>

namespace talvane_cli {

// The commands that talk to the tester (idn, write, query, read, scenarios, shell).
enum Exit { kDone = 0, kFailed = 1, kCannotOpen = 2, kNoSimulation = 3 };

// The demo.
enum DemoExit { kDemoPassed = 0, kDemoFailed = 1, kDemoNotDone = 2 };

// trace show.
enum TraceShowExit { kTraceShown = 0, kTraceUnreadable = 1 };

// replay.
enum ReplayExit { kReplayMatches = 0, kReplayDiffers = 1, kReplayUnreadable = 2 };

// serve.
enum ServeExit { kServeStopped = 0, kServeCannotListen = 2, kServeNoSimulation = 3 };

// results and each of its subcommands.
enum ResultsExit { kResultsDone = 0, kResultsRefused = 1, kResultsUnusable = 2 };

// line.
enum LineExit { kLineRan = 0, kLineNotRun = 2 };

// Who gives a status.
enum class ExitOf { Commands, Demo, TraceShow, Replay, Serve, Results, Line };

// The table as text for a help footer: every row of the commands and the usage
// errors, or the demo's rows.
std::string ExitTable(ExitOf of);

}  // namespace talvane_cli
