// GSM channel numbering (3GPP TS 45.005 rasters) and handset power classes.

#include "Radio.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

struct BandRow {
    Band band;
    long testerType;
    long first;
    long last;
    double baseMHz;  // uplink of the first channel
    double duplexMHz;
    const char* name;
};

// E-GSM 900 is two rows: 975-1023 below channel 0, then 0-124.
const BandRow kBands[] = {
    {Band::Egsm900, 0, 975, 1023, 880.2, 45.0, "E-GSM 900"},
    {Band::Egsm900, 0, 0, 124, 890.0, 45.0, "E-GSM 900"},
    {Band::Dcs1800, 0, 512, 885, 1710.2, 95.0, "DCS 1800"},
    {Band::Gsm850, 1, 128, 251, 824.2, 45.0, "GSM 850"},
    {Band::Pcs1900, 1, 512, 810, 1850.2, 80.0, "PCS 1900"},
};

// Band and channel are both needed: E-GSM 900 has two rows with different bases, and channel 600
// exists in two bands.
const BandRow* RowOf(Band band, long channel)
{
    for (const BandRow& row : kBands)
        if (row.band == band && channel >= row.first && channel <= row.last)
            return &row;
    return nullptr;
}

}  // namespace

// The tester type settles shared channel numbers: 600 is DCS 1800 under type 0 and PCS 1900 under
// type 1.
Band BandOf(long testerType, long channel)
{
    for (const BandRow& row : kBands)
        if (row.testerType == testerType && channel >= row.first && channel <= row.last)
            return row.band;
    return Band::None;
}

Band ChannelAtUplink(double hertz, long& channel)
{
    const double megahertz = hertz / 1e6;
    for (const BandRow& row : kBands) {
        // For 902.4 MHz the first row gives index 111 and channel 1086, past its 1023, so it is
        // passed over; the second gives index 62, channel 62.
        const double index = std::round((megahertz - row.baseMHz) / 0.2);
        const long candidate = row.first + static_cast<long>(index);
        if (index < 0 || candidate > row.last)
            continue;
        if (std::fabs(row.baseMHz + index * 0.2 - megahertz) <= 0.1) {
            // The caller's channel is written only on a match.
            channel = candidate;
            return row.band;
        }
    }
    return Band::None;
}

double UplinkMHz(Band band, long channel)
{
    const BandRow* row = RowOf(band, channel);
    return row ? row->baseMHz + static_cast<double>(channel - row->first) * 0.2 : 0.0;
}

double DownlinkMHz(Band band, long channel)
{
    const BandRow* row = RowOf(band, channel);
    return row ? UplinkMHz(band, channel) + row->duplexMHz : 0.0;
}

const char* BandName(Band band)
{
    for (const BandRow& row : kBands)
        if (row.band == band)
            return row.name;
    return "none";
}

bool IsHighBand(Band band) { return band == Band::Dcs1800 || band == Band::Pcs1900; }

double NominalPowerDbm(Band band, long level, bool psk8)
{
    double power;
    if (IsHighBand(band)) {
        const long step = std::clamp(level, 0L, 15L);
        power = 30.0 - 2.0 * static_cast<double>(step);
    } else {
        // Levels outside the range take the nearest end: low-band level 0 counts as 5 and gives 33
        // dBm.
        const long step = std::clamp(level, 5L, 19L);
        power = 43.0 - 2.0 * static_cast<double>(step);
    }
    // The cap only lowers: on a low band 33 dBm becomes 27, while 23 stays.
    if (psk8)
        power = std::min(power, IsHighBand(band) ? 26.0 : 27.0);
    return power;
}

double LossAt(const LossTable& table, double megahertz)
{
    if (table.empty())
        return 0.0;
    // The points are changed to MHz and sorted in a copy; the conversion comes first, or mixed
    // units would sort wrongly.
    LossTable points = table;
    for (auto& point : points)
        if (point.first > 100000.0)
            point.first /= 1e6;
    std::stable_sort(points.begin(), points.end(),
                     [](const std::pair<double, double>& a, const std::pair<double, double>& b) { return a.first < b.first; });
    if (megahertz <= points.front().first)
        return points.front().second;
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (megahertz <= points[i].first) {
            const double span = points[i].first - points[i - 1].first;
            if (span <= 0.0)
                return points[i].second;
            // Between 900 MHz with 1.0 dB and 1800 MHz with 2.0 dB, 1350 MHz gives t = 0.5 and 1.5
            // dB.
            const double t = (megahertz - points[i - 1].first) / span;
            return points[i - 1].second + t * (points[i].second - points[i - 1].second);
        }
    }
    return points.back().second;
}

}  // namespace sim
