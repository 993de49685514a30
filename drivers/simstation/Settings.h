#pragma once
// What the simulated station driver is set to: the tester's GPIB address, the
// scenario with its seed, and real or virtual time, read from the
// environment of the host process when the first driver call comes:
//   TALVANE_SIM_ADDRESS   primary address of the tester, 0 to 30 (4)
//   TALVANE_SIM_SCENARIO  a scenario name of the simulated station (normal)
//   TALVANE_SIM_SEED      seed of the measurement noise, 0 to 4294967295 (1)
//   TALVANE_SIM_TIME      real or virtual (real)
//   TALVANE_SIM_HANDSET_SERIAL  the handset's serial, which fixes its own
//                         offsets (unset: they come from the seed)
//   TALVANE_SIM_PATH_LOSS dB of loss on the RF path that the station's
//                         coupling table does not know, 0 to 60 (0)
// A variable that is unset or empty takes its default; any other value that
// does not fit is an error, so that a station set up wrongly is told so
// instead of running a different scenario than it asked for.

#include <sim/tester/Scenario.h>
#include <common/FaceSettings.h>

#include <string>

namespace simstation {

struct Settings {
    int address = 4;
    sim::Scenario scenario;  // "normal", seed 1
    bool virtualTime = false;
};

// The value of a variable, or null when it is not set.
using Lookup = talvane_common::SettingLookup;

// False with the error in words (naming the variable, its value and what it
// may be) for the first variable that does not fit.
bool ReadSettings(const Lookup& lookup, Settings& settings, std::string& error);

}  // namespace simstation
