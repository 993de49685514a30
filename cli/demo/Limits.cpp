// The demo's conformance limits: 3GPP TS 45.005 (radio transmission and
// reception) and TS 45.008 (radio subsystem link control).

#include "Limits.h"

#include <algorithm>
#include <limits>

namespace talvane_cli {
namespace {

constexpr double kNone = std::numeric_limits<double>::infinity();

// In the order of LimitId.
const Limit kLimits[] = {
    {"deg", -kNone, 5.0, "3GPP TS 45.005 4.6.1: GMSK phase error 5 deg RMS"},
    {"deg", -kNone, 20.0, "3GPP TS 45.005 4.6.1: GMSK phase error 20 deg peak"},
    {"Hz", -0.1, 0.1, "3GPP TS 45.005 4.6.1: frequency error 0.1 ppm"},
    {"", 1.0, 1.0, "3GPP TS 45.005 4.5.2 and annex B: burst inside the time mask"},
    {"dB", -kNone, -60.0, "3GPP TS 45.005 4.2.1: spectrum due to modulation -60 dB at 400 kHz"},
    {"dB", -kNone, -60.0, "3GPP TS 45.005 4.2.1: spectrum due to modulation -60 dB from 600 kHz, 33 dBm and below"},
    {"dBm", -kNone, -23.0, "3GPP TS 45.005 4.2.2: switching transients -23 dBm at 400 kHz (GSM 900)"},
    {"dBm", -kNone, -26.0, "3GPP TS 45.005 4.2.2: switching transients -26 dBm at 600 kHz"},
    {"dBm", -kNone, -32.0, "3GPP TS 45.005 4.2.2: switching transients -32 dBm at 1200 kHz"},
    {"%", 0.0, 2.4,
     "3GPP TS 45.005 6.2: TCH/FS class II RBER 2.4 % at reference sensitivity (measured 3 dB below it)"},
    {"dB", -4.0, 4.0, "3GPP TS 45.008 8.1.2: RXLEV absolute accuracy +-4 dB"},
    {"%", -kNone, 9.0, "3GPP TS 45.005 4.6.2: 8-PSK EVM 9 % RMS"},
    {"%", -kNone, 30.0, "3GPP TS 45.005 4.6.2: 8-PSK EVM 30 % peak"},
    {"%", -kNone, 15.0, "3GPP TS 45.005 4.6.2: 8-PSK EVM 15 % at the 95th percentile"},
    {"dB", 30.0, kNone, "3GPP TS 45.005 4.6.2: 8-PSK origin offset suppression 30 dB"},
    {"Hz", -0.1, 0.1, "3GPP TS 45.005 4.6.2: 8-PSK frequency error 0.1 ppm"},
};
static_assert(sizeof kLimits / sizeof kLimits[0] == static_cast<int>(LimitId::EgprsFrequencyErrorPpm) + 1,
              "one limit per LimitId");

// GMSK power control levels: nominal power and tolerance under normal
// conditions (3GPP TS 45.005 4.1.1, power class 4 for GSM 900 and GSM 850,
// class 1 for DCS 1800 and PCS 1900), from the band's first level on.
struct BandPowers {
    Band band;
    int firstLevel;
    int count;
    double nominal[16];
    double tolerance[16];
};

const BandPowers kBandPowers[] = {
    {Band::Gsm900, 5, 15,
     {33, 31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5},
     {2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 5, 5, 5, 5}},
    {Band::Dcs1800, 0, 16,
     {30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0},
     {2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5}},
    {Band::Pcs1900, 0, 16,
     {30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0},
     {2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5}},
};

// 8-PSK power class E2 (3GPP TS 45.005 4.1.1): the most a level gives.
constexpr double kE2MaxLowBand = 27.0;
constexpr double kE2MaxHighBand = 26.0;
constexpr double kE2Tolerance = 3.0;

}  // namespace

const Limit& LimitOf(LimitId id) { return kLimits[static_cast<int>(id)]; }

PowerLimit PowerLimitOf(Band band, int level, bool psk8)
{
    PowerLimit limit;
    // A GSM 850 handset has the GSM 900 levels, and the low bands' 8-PSK cap.
    const Band levels = band == Band::Gsm850 ? Band::Gsm900 : band;
    for (const BandPowers& row : kBandPowers) {
        if (row.band != levels)
            continue;
        const int index = std::clamp(level - row.firstLevel, 0, row.count - 1);
        limit.nominal = row.nominal[index];
        limit.tolerance = row.tolerance[index];
    }
    limit.source = std::string("3GPP TS 45.005 4.1.1: ") + BandName(band) + " power control level " +
                   std::to_string(level);
    const double cap = levels == Band::Gsm900 ? kE2MaxLowBand : kE2MaxHighBand;
    if (psk8 && limit.nominal >= cap) {
        limit.nominal = cap;
        limit.tolerance = std::max(limit.tolerance, kE2Tolerance);
        limit.source += ", 8-PSK power class E2";
    }
    return limit;
}

}  // namespace talvane_cli
