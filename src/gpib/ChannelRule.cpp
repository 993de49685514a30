// The channel-to-frequency rule: band table, raster arithmetic and the line.

#include "ChannelRule.h"

#include <src/platform/CLocale.h>

namespace talvane {

namespace {

// A run of ARFCNs on the 0.2 MHz raster: index = channel + indexShift.
struct ChannelRange {
    int first;
    int last;
    int indexShift;
};

// One band: its ranges in the order they are tried, the uplink of raster
// index 0 in single precision (every uplink is narrowed to float, and that
// decides the digits the tester is sent), and the downlink-uplink spacing.
// Codes whose ranges miss the channel are refused, except where fallsBack is
// set.
struct BandRow {
    ChannelRange ranges[2];
    int rangeCount;
    float baseMhz;
    double duplexMhz;
    bool fallsBack;
};

constexpr BandRow kBands[] = {
    {{{975, 1023, -975}, {0, 124, 49}}, 2, 880.2f, 45.0, false},  // 0 E-GSM 900
    {{{512, 885, -512}, {}}, 1, 1710.2f, 95.0, false},            // 1 DCS 1800
    {{{128, 251, -128}, {}}, 1, 824.2f, 45.0, false},             // 2 GSM 850
    {{{512, 810, -512}, {}}, 1, 1850.2f, 80.0, false},            // 3 PCS 1900
    {{{259, 293, -259}, {}}, 1, 450.6f, 10.0, false},             // 4 GSM 450
    {{{306, 340, -306}, {}}, 1, 479.0f, 10.0, false},             // 5 GSM 480
    {{{955, 1023, -955}, {0, 124, 69}}, 2, 876.2f, 45.0, false},  // 6 R-GSM 900
    {{{438, 511, -438}, {}}, 1, 747.2f, 30.0, true},              // 7 GSM 750
};
constexpr unsigned int kBandCount = sizeof kBands / sizeof kBands[0];

// Every channel outside the table: its own raster index from 0 MHz, no duplex.
constexpr BandRow kFallback = {{{0, 0, 0}, {}}, 0, 0.0f, 0.0, true};

constexpr double kRasterMhz = 0.2;
constexpr double kHzPerMhz = 1000000.0;

// Finds the row and raster index for the channel; false when refused.
bool Locate(unsigned int band, int channel, const BandRow*& row, int& index)
{
    if (band < kBandCount) {
        const BandRow& candidate = kBands[band];
        for (int r = 0; r < candidate.rangeCount; ++r) {
            const ChannelRange& range = candidate.ranges[r];
            if (channel >= range.first && channel <= range.last) {
                row = &candidate;
                index = channel + range.indexShift;
                return true;
            }
        }
        if (!candidate.fallsBack)
            return false;
    }
    row = &kFallback;
    index = channel;
    return true;
}

}  // namespace

bool ChannelFrequencyMhz(unsigned int band, int channel, unsigned char generator, unsigned char offset,
                         unsigned char side, double shiftMhz, double& mhz)
{
    const BandRow* row = nullptr;
    int index = 0;
    if (!Locate(band, channel, row, index))
        return false;
    // The uplink is narrowed to single precision: that decides the printed digits.
    const float uplink = static_cast<float>(static_cast<double>(row->baseMhz) + index * kRasterMhz);
    if (generator == 0) {
        mhz = uplink;
        return true;
    }
    double downlink = uplink + row->duplexMhz;
    if (offset == 1) {
        if (side == 1)
            downlink -= shiftMhz;
        else if (side == 0)
            downlink += shiftMhz;
    }
    mhz = downlink;
    return true;
}

bool FormatTuningLine(char* buffer, std::size_t size, bool generator, double mhz, TuningPrefix prefix)
{
    // [prefix][generator]
    static const char* const kFormats[2][2] = {
        {"RFAN:FREQ %.2f", "RFG:FREQ %.2f"},
        {":RFAN:FREQ %.2f", ":RFG:FREQ %.2f"},
    };
    const char* format = kFormats[prefix == TuningPrefix::Colon ? 1 : 0][generator ? 1 : 0];
    return FormatLine(buffer, size, format, mhz * kHzPerMhz);
}

bool ChannelTuningLine(unsigned int band, int channel, unsigned char generator, unsigned char offset,
                       unsigned char side, char* buffer, std::size_t size)
{
    double mhz = 0.0;
    if (!ChannelFrequencyMhz(band, channel, generator, offset, side, kManagerShiftMhz, mhz))
        return false;
    return FormatTuningLine(buffer, size, generator != 0, mhz, TuningPrefix::None);
}

}  // namespace talvane
