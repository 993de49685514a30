#pragma once
// Ctrl-C and SIGTERM for a program that runs until it is told to stop (talvane
// serve): the signal only raises a flag, which the program's loops look at
// between their bounded waits, so that it closes what it holds and exits.
// SIGINT and SIGTERM on POSIX; the console's Ctrl-C, Ctrl-Break and close on
// Windows.

namespace talvane_cli {

void CatchStopSignals();
bool StopAsked();

}  // namespace talvane_cli
