#pragma once
// Where a face that forwards finds the station's own NI-488.2 driver when
// nothing else is named: on Windows GPIB-32.DLL by its full path in the system
// folder (by name alone Windows would hand back the face's own GPIB-32.dll,
// which is loaded already), elsewhere libgpib.so.0 as the loader finds it.

#include <string>

namespace talvane_common {

std::string StationDriverPath();

}  // namespace talvane_common
