#pragma once
// The GSM bands of the demo's limits and the uplink carrier of a channel in
// each, from the band's own channel numbering (3GPP TS 45.005 2): the demo's
// own table, not the library's channel rule, so that a frequency limit in ppm
// checks the library's tuning with numbers the library did not compute.

namespace talvane_cli {

// Gsm900 is E-GSM 900: the P-GSM channels 1-124, channel 0 and the extension
// band 975-1023.
enum class Band { Gsm900, Dcs1800, Pcs1900, Gsm850 };

const char* BandName(Band band);

// The uplink carrier frequency of a channel in MHz on its channel raster, for
// limits in ppm; NaN (no value passes) when the band has no such channel.
double UplinkMHz(Band band, int channel);

}  // namespace talvane_cli
