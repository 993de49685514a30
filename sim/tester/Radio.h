#pragma once
// The radio facts the simulated tester and handset share: which GSM band a
// channel lies in under a tester type, its uplink and downlink frequencies,
// the nominal output power of a power control level, and the coupling loss of
// a table at a frequency.

#include <utility>
#include <vector>

namespace sim {

enum class Band { None, Egsm900, Dcs1800, Gsm850, Pcs1900 };

// The tester types pair a low and a high band: 0 is GSM9001800 (E-GSM 900 and
// DCS 1800), 1 is GSM9001900 (GSM 850 and PCS 1900).
Band BandOf(long testerType, long channel);
// Band and channel whose uplink frequency lies within 100 kHz of the given
// one, in Hz; Band::None when there is none.
Band ChannelAtUplink(double hertz, long& channel);

double UplinkMHz(Band band, long channel);
double DownlinkMHz(Band band, long channel);
const char* BandName(Band band);
bool IsHighBand(Band band);

// Nominal GMSK output power in dBm of a power control level for a class 4
// (low bands) or class 1 (high bands) handset; 8-PSK is capped lower (class E2).
double NominalPowerDbm(Band band, long level, bool psk8);

// Loss in dB at a frequency in MHz: linear between the points, flat beyond the
// first and the last. Points with a frequency above 100000 are taken as Hz.
using LossTable = std::vector<std::pair<double, double>>;
double LossAt(const LossTable& table, double megahertz);

}  // namespace sim
