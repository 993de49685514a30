#pragma once
// The channel-to-frequency rule: a GSM band code and an ARFCN give the
// frequency the tester's RF generator (downlink, optionally shifted) or RF
// analyser (uplink) is tuned to, and the command line that tunes it. The
// uplink of a channel is held in single precision and the tester is sent that
// value's digits, so most Hz values carry decimals. Pure computation: nothing
// here touches the bus. The manager's tuning and the calibration tool's share
// the band table and the arithmetic; they differ in the shift and the prefix.

#include <cstddef>

namespace talvane {

// Band codes: 0 E-GSM 900, 1 DCS 1800, 2 GSM 850, 3 PCS 1900, 4 GSM 450,
// 5 GSM 480, 6 R-GSM 900, 7 GSM 750. Code 7 with a channel outside its range,
// and every code above 7, tune to channel x 0.2 MHz with no duplex spacing.

// The fixed generator shift of the manager's tuning, in MHz.
constexpr double kManagerShiftMhz = 0.067;

// Frequency in MHz for the channel under the band code; false (mhz untouched)
// when codes 0-6 do not know the channel. generator not 0 gives the downlink,
// 0 the uplink. For the generator, shiftMhz is subtracted when offset is
// exactly 1 and side exactly 1, added when offset is exactly 1 and side
// exactly 0, and not applied otherwise; the analyser ignores all three.
bool ChannelFrequencyMhz(unsigned int band, int channel, unsigned char generator, unsigned char offset,
                         unsigned char side, double shiftMhz, double& mhz);

// How a tuning line starts: the manager's lines have no leading colon, the
// calibration tool's have one.
enum class TuningPrefix { None, Colon };

// "RFG:FREQ %.2f" (generator) or "RFAN:FREQ %.2f" (analyser) with mhz x 1e6 Hz,
// led by a colon for TuningPrefix::Colon. False, buffer untouched, when the
// line and its NUL do not fit in size bytes.
bool FormatTuningLine(char* buffer, std::size_t size, bool generator, double mhz, TuningPrefix prefix);

// The manager's tuning line: the frequency with the 0.067 MHz shift, no colon.
// False, buffer untouched, when the channel is refused.
bool ChannelTuningLine(unsigned int band, int channel, unsigned char generator, unsigned char offset,
                       unsigned char side, char* buffer, std::size_t size);

}  // namespace talvane
