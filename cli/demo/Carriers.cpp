// The uplink carriers of the GSM bands: within a run of channels the carrier
// of channel n is base + 0.2 MHz x (n - offset), 3GPP TS 45.005 2.

#include "Carriers.h"

#include <limits>

namespace talvane_cli {
namespace {

struct UplinkRun {
    Band band;
    int first;  // the run's channels
    int last;
    long baseKhz;
    int offset;
};

// Every carrier lies on the 200 kHz raster, so whole kHz hold it exactly.
const UplinkRun kUplinks[] = {
    {Band::Gsm850, 128, 251, 824200, 128},     // GSM 850: 824.2 + 0.2 (n - 128)
    {Band::Gsm900, 0, 124, 890000, 0},         // P-GSM 900 and E-GSM channel 0: 890 + 0.2 n
    {Band::Gsm900, 975, 1023, 890000, 1024},   // E-GSM 900 extension: 890 + 0.2 (n - 1024)
    {Band::Dcs1800, 512, 885, 1710200, 512},   // DCS 1800: 1710.2 + 0.2 (n - 512)
    {Band::Pcs1900, 512, 810, 1850200, 512},   // PCS 1900: 1850.2 + 0.2 (n - 512)
};

constexpr long kRasterKhz = 200;
constexpr double kKhzPerMhz = 1000.0;

}  // namespace

const char* BandName(Band band)
{
    switch (band) {
    case Band::Gsm900: return "GSM 900";
    case Band::Dcs1800: return "DCS 1800";
    case Band::Pcs1900: return "PCS 1900";
    case Band::Gsm850: return "GSM 850";
    }
    return "";
}

double UplinkMHz(Band band, int channel)
{
    for (const UplinkRun& run : kUplinks)
        if (run.band == band && channel >= run.first && channel <= run.last)
            return static_cast<double>(run.baseKhz + kRasterKhz * (channel - run.offset)) / kKhzPerMhz;
    return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace talvane_cli
