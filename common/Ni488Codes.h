#pragma once
// The NI-488.2 vocabulary, in one place for the library, the driver faces, the
// simulated bus and the talvane program: the bits of the status word ibsta,
// the error codes that iberr reports with their mnemonics, and the two bits of
// a device's status byte (IEEE 488.2) that a serial poll is read for. The
// time-out codes stand in TimeoutCodes.h. The library and the simulated bus
// name those they use in their own namespaces (talvane::ni, sim::bus).

#include <string>

namespace talvane_common {
// Inline: the names are talvane_common::kErr as well as talvane_common::ni488::kErr.
inline namespace ni488 {

// Status bits of ibsta.
constexpr int kErr = 0x8000;   // the call failed; iberr says why
constexpr int kTimo = 0x4000;  // the time-out passed
constexpr int kEnd = 0x2000;   // EOI (or the end-of-string byte) came with the last byte
constexpr int kCmpl = 0x0100;  // the call is complete

// Error codes, as iberr reports them.
enum Error {
    EDVR = 0, ECIC = 1, ENOL = 2, EADR = 3, EARG = 4, ESAC = 5, EABO = 6, ENEB = 7,
    EDMA = 8, EOIP = 10, ECAP = 11, EFSO = 12, EBUS = 14, ESTB = 15, ESRQ = 16, ETAB = 20
};

// Bits of a device's status byte (IEEE 488.2, SCPI).
constexpr int kErrorAvailable = 0x04;    // EAV: the error queue holds an entry
constexpr int kMessageAvailable = 0x10;  // MAV: a reply waits to be read

}  // namespace ni488

// "ENOL" for 2; "E9" for a code below 21 that NI-488.2 leaves unnamed, and
// "E<n>" for any code beyond the table.
std::string Mnemonic(int error);
// The inverse of Mnemonic for the codes 0 and up; false for anything else.
bool ErrorOfMnemonic(const std::string& mnemonic, int& error);

}  // namespace talvane_common
