#pragma once
// USB-serial GPIB controllers: the two families that speak the "++" command
// set of the LAN-GPIB adapters over a serial port, as one table of what
// each needs, and the first exchange with one at open.
//
// The families are modelled from the controllers' published command sets,
// not tried on hardware:
//   prologix  the commercial controllers; "++ver" answers "Prologix GPIB-USB
//             Controller ..."; at open "++savecfg 0" first, so that the
//             settings that follow are not written to its memory at every
//             change; "++read_tmo_ms" 1 to 3000
//   ar488     the open-hardware boards; "++ver" answers "AR488 ..."; the
//             board resets when its port opens (what it sends before the
//             first answer is dropped); "++savecfg" would write its memory
//             and is never sent; "++read_tmo_ms" up to 32000; "++spoll"
//             without an address polls the current one
// Any other answer is taken as the commercial family (not modelled).
// Both read a reply with "++read eoi", and get the settings the LAN face
// sends a LAN adapter. The families apply to serial lines only.

#include "SerialPort.h"

#include <string>

namespace talvane_serial {

enum class Dialect { Auto, Prologix, Ar488 };

struct Family {
    Dialect dialect;
    const char* name;           // as TALVANE_LAN_DIALECT and --dialect take it
    const char* versionBegins;  // the start of its "++ver" answer
    const char* version;        // the whole answer of the model talvane serve plays
    const char* atOpen;         // lines sent before the adapter's settings
    long mostReadMs;            // the largest "++read_tmo_ms"
    bool resetsOnOpen;          // the board restarts when its port opens
    bool savesOnSaveCfg;        // "++savecfg" writes the board's memory
    bool modelled;              // false: an answer of no family, served as the first row
};

// The rows, in the order TALVANE_LAN_DIALECT names them.
const Family* Families(std::size_t& count);
// The row of a name ("prologix", "ar488"); null for any other.
const Family* FamilyNamed(const std::string& name);
// The row of a dialect (Auto: the commercial one).
const Family& FamilyOf(Dialect dialect);
// The family whose answer begins the "++ver" answer; for no family, a row
// like the commercial one that says it was not modelled.
const Family& FamilyOfVersion(const std::string& version);

// The bytes that come from a controller after its port opened, cut into
// lines: the first that is a version answer is the controller's; every byte
// before it (a board's start-up noise, the end of an answer cut short) is
// dropped, and no line grows past kMostVersion bytes however long the noise.
class VersionScanner {
public:
    static constexpr std::size_t kMostVersion = 200;

    // Takes the bytes that came; true once a version line is among them,
    // with the line (its CR LF or LF cut off) in version.
    bool Feed(const char* bytes, std::size_t count, std::string& version);
    // Whole lines seen after the version line (answers to a question asked
    // again), which the first exchange waits out.
    std::size_t LinesAfter() const { return m_after; }

private:
    std::string m_line;
    bool m_found = false;
    bool m_overlong = false;   // the line in the making is past the bound: noise
    std::size_t m_after = 0;
};

// True when the line is a version answer: printable text, 1 to 200 bytes.
bool IsVersionAnswer(const std::string& line);

// How long the first exchange asks, and how often.
constexpr long kVersionAskEveryMs = 250;
constexpr long kVersionWaitMs = 3000;

// Opens the port and asks "++ver" every 250 ms until a version line comes
// or 3 s pass (a board that resets when its port opens answers late); the
// bytes before that line, and the answers to the questions asked again, are
// dropped. On failure nothing is left open.
SerialResult OpenController(const std::string& device, const LineSettings& settings, SerialPort& port,
                            std::string& version);

}  // namespace talvane_serial
