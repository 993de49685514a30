// The demo's conformance limits: 3GPP TS 45.005 (radio transmission and
// reception) and TS 45.008 (radio subsystem link control).

#include "Limits.h"

#include <algorithm>
#include <limits>

namespace talvane_cli {
namespace {

// Marks a side without a limit: any finite value lies within an infinite bound, so no separate
// flag is needed.
constexpr double kNone = std::numeric_limits<double>::infinity();

// LimitOf indexes this table by the LimitId value, so the rows must stand in the order of the
// enumerators. The first field does not identify a row: frequency_error appears twice, for GMSK
// and for 8-PSK, with different sources. Equal bounds, as for power_versus_time, admit just the
// one value 1.0.
const Limit kLimits[] = {
    {"phase_error_rms", "phase error RMS", "deg", -kNone, 5.0, "3GPP TS 45.005 4.6.1: GMSK phase error 5 deg RMS"},
    {"phase_error_peak", "phase error peak", "deg", -kNone, 20.0, "3GPP TS 45.005 4.6.1: GMSK phase error 20 deg peak"},
    {"frequency_error", "frequency error", "Hz", -0.1, 0.1, "3GPP TS 45.005 4.6.1: frequency error 0.1 ppm"},
    {"power_versus_time", "power versus time", "", 1.0, 1.0, "3GPP TS 45.005 4.5.2 and annex B: burst inside the time mask"},
    {"orfs_modulation_400k", "ORFS modulation +-400 kHz", "dB", -kNone, -60.0,
     "3GPP TS 45.005 4.2.1: spectrum due to modulation -60 dB at 400 kHz"},
    {"orfs_modulation_800k", "ORFS modulation +-800 kHz", "dB", -kNone, -60.0,
     "3GPP TS 45.005 4.2.1: spectrum due to modulation -60 dB from 600 kHz, 33 dBm and below"},
    {"orfs_switching_400k", "ORFS switching -400 kHz", "dBm", -kNone, -23.0,
     "3GPP TS 45.005 4.2.2: switching transients -23 dBm at 400 kHz (GSM 900)"},
    {"orfs_switching_600k", "ORFS switching +600 kHz", "dBm", -kNone, -26.0,
     "3GPP TS 45.005 4.2.2: switching transients -26 dBm at 600 kHz"},
    {"orfs_switching_1200k", "ORFS switching +1200 kHz", "dBm", -kNone, -32.0,
     "3GPP TS 45.005 4.2.2: switching transients -32 dBm at 1200 kHz"},
    {"ber_class_ii", "RBER class II", "%", 0.0, 2.4,
     "3GPP TS 45.005 6.2: TCH/FS class II RBER 2.4 % at reference sensitivity (measured 3 dB below it)"},
    {"rx_level_error", "RX level report error", "dB", -4.0, 4.0, "3GPP TS 45.008 8.1.2: RXLEV absolute accuracy +-4 dB"},
    {"evm_rms", "EVM RMS", "%", -kNone, 9.0, "3GPP TS 45.005 4.6.2: 8-PSK EVM 9 % RMS"},
    {"evm_peak", "EVM peak", "%", -kNone, 30.0, "3GPP TS 45.005 4.6.2: 8-PSK EVM 30 % peak"},
    {"evm_95th_percentile", "EVM 95th percentile", "%", -kNone, 15.0, "3GPP TS 45.005 4.6.2: 8-PSK EVM 15 % at the 95th percentile"},
    {"origin_offset_suppression", "origin offset suppression", "dB", 30.0, kNone,
     "3GPP TS 45.005 4.6.2: 8-PSK origin offset suppression 30 dB"},
    {"frequency_error", "frequency error", "Hz", -0.1, 0.1, "3GPP TS 45.005 4.6.2: 8-PSK frequency error 0.1 ppm"},
};
// Catches a row added or dropped without its enumerator, provided EgprsFrequencyErrorPpm stays the
// last one. It cannot see two rows swapped.
static_assert(sizeof kLimits / sizeof kLimits[0] == static_cast<int>(LimitId::EgprsFrequencyErrorPpm) + 1,
              "one limit per LimitId");

// GMSK power control levels: nominal power and tolerance under normal
// conditions (3GPP TS 45.005 4.1.1, class 4 for GSM 900, class 1 for 1800 and
// 1900): one row per range of levels.
struct PowerRow {
    Band band;
    // Both ends of the range belong to it.
    int firstLevel;
    int lastLevel;
    // In dB, either side of the nominal power.
    double tolerance;
};

// Within a band the ranges meet without gap or overlap, 5 to 19 for GSM 900 and 0 to 15 for the
// other two, the same spans the nominal power is clamped to. Keep them disjoint: the lookup does
// not stop at the first match, so a later overlapping row would win.
const PowerRow kPowerRows[] = {
    {Band::Gsm900, 5, 5, 2.0},   {Band::Gsm900, 6, 15, 3.0},  {Band::Gsm900, 16, 19, 5.0},
    {Band::Dcs1800, 0, 0, 2.0},  {Band::Dcs1800, 1, 8, 3.0},  {Band::Dcs1800, 9, 13, 4.0},
    {Band::Dcs1800, 14, 15, 5.0}, {Band::Pcs1900, 0, 0, 2.0}, {Band::Pcs1900, 1, 8, 3.0},
    {Band::Pcs1900, 9, 13, 4.0}, {Band::Pcs1900, 14, 15, 5.0},
};

// 8-PSK power class E2 (3GPP TS 45.005 4.1.1): the most a level gives.
constexpr double kE2MaxLowBand = 27.0;
// Shared by DCS 1800 and PCS 1900.
constexpr double kE2MaxHighBand = 26.0;
constexpr double kE2Tolerance = 3.0;

}  // namespace

// There is no range check, so id must be one of the enumerators that has a row. The reference
// points into the static table and stays valid for the whole run.
const Limit& LimitOf(LimitId id) { return kLimits[static_cast<int>(id)]; }

const char* BandName(Band band)
{
    // Without a default case, compilers that warn about unhandled enumerators can point here when
    // a band is added.
    switch (band) {
    case Band::Gsm900: return "GSM 900";
    case Band::Dcs1800: return "DCS 1800";
    case Band::Pcs1900: return "PCS 1900";
    }
    return "";
}

// Works out the GMSK nominal power and tolerance for the level first, then lowers the nominal to
// the E2 maximum if the burst is 8-PSK and the level asks for that much or more.
PowerLimit PowerLimitOf(Band band, int level, bool psk8)
{
    PowerLimit limit;
    const bool low = band == Band::Gsm900;
    // Each level is a 2 dB step down. GSM 900 runs from 33 dBm at level 5 to 5 dBm at level 19,
    // the other bands from 30 dBm at level 0 to 0 dBm at level 15. The clamp holds the nominal at
    // these ends for levels beyond them.
    limit.nominal = low ? 43.0 - 2.0 * std::clamp(level, 5, 19) : 30.0 - 2.0 * std::clamp(level, 0, 15);
    for (const PowerRow& row : kPowerRows)
        if (row.band == band && level >= row.firstLevel && level <= row.lastLevel)
            limit.tolerance = row.tolerance;
    limit.source = std::string("3GPP TS 45.005 4.1.1: ") + BandName(band) + " power control level " +
                   std::to_string(level);
    const double cap = low ? kE2MaxLowBand : kE2MaxHighBand;
    // A nominal equal to the cap counts too, so that it gets the E2 tolerance and source text. GSM
    // 900 level 5 goes from 33 to 27 dBm and its tolerance from 2 to 3 dB; level 8 is already at
    // 27 and level 9, at 25, keeps its GMSK values.
    if (psk8 && limit.nominal >= cap) {
        limit.nominal = cap;
        // The wider of the two tolerances wins, so the cap never tightens a level.
        limit.tolerance = std::max(limit.tolerance, kE2Tolerance);
        limit.source += ", 8-PSK power class E2";
    }
    return limit;
}

// Carrier frequency on a 0.2 MHz raster; the channel is not checked against the band. GSM 900
// channel 62 gives 902.4 MHz.
double UplinkMHz(Band band, int channel)
{
    switch (band) {
    case Band::Gsm900: return 890.0 + 0.2 * channel;
    // DCS 1800 and PCS 1900 both number their channels from 512, so the number alone does not fix
    // the frequency: 512 is 1710.2 MHz here and 1850.2 MHz in PCS 1900.
    case Band::Dcs1800: return 1710.2 + 0.2 * (channel - 512);
    case Band::Pcs1900: return 1850.2 + 0.2 * (channel - 512);
    }
    // Reached only by a value that is none of the three bands.
    return 0.0;
}

}  // namespace talvane_cli
