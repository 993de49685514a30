#pragma once
// The pass or fail limits of the talvane demo. The library applies none: a
// station's test plan states its own. These are the GSM conformance limits for
// a handset's transmitter and receiver under normal conditions, each with the
// clause it comes from.

#include "Carriers.h"

#include <string>

namespace talvane_cli {

// A measured value passes when low <= value <= high. The results that a limit
// applies to are named by the plan.
struct Limit {
    const char* unit;
    double low;
    double high;
    const char* source;  // where the limit comes from, in words
};

enum class LimitId {
    PhaseRms, PhasePeak, FrequencyErrorPpm, PowerVersusTime,
    ModulationSpectrum400, ModulationSpectrum800, Switching400, Switching600, Switching1200,
    BerClassII, RxLevelError, EvmRms, EvmPeak, Evm95, OriginOffset, EgprsFrequencyErrorPpm,
};

const Limit& LimitOf(LimitId id);

// The nominal output power of a power control level and its tolerance, for
// GMSK or for 8-PSK (power class E2, which caps the level). A level beyond the
// band's first or last one gives the power of that one, as the handset's power
// class does.
struct PowerLimit {
    double nominal = 0.0;
    double tolerance = 0.0;
    std::string source;
};
PowerLimit PowerLimitOf(Band band, int powerControlLevel, bool psk8);

}  // namespace talvane_cli
