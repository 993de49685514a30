#pragma once
// Finding the driver faces the talvane program points the library at (the
// simulated station, trace, replay and LAN drivers): where the install puts
// each relative to the program, and on Linux beside the program (the build
// folder); and setting the variables that select and configure them.

#include <string>
#include <vector>

namespace talvane_cli {

// The folder of the running program, with a trailing separator; empty when
// the system cannot say.
std::string ProgramFolder();
// Where a driver face of the program may be, in the order to try: in its
// install folder, given relative to the program's folder, and on Linux beside
// the program (the build tree). Empty when the program's folder is unknown.
std::vector<std::string> DriverCandidates(const char* file, const char* relativeFolder);
// Sets an environment variable of the program; false when the system refuses.
bool SetVariable(const char* name, const std::string& value);

// The first of the face's candidates that is there; empty when none is.
std::string FindFace(const char* file, const char* relativeFolder);

}  // namespace talvane_cli
