#pragma once
// USB-serial GPIB controllers: the first exchange with one when its port
// opens, and what its family needs. The families are rows of the one table
// of "++ver" answers (common/AdapterVersion.h): the commercial controllers
// (prologix: "++savecfg 0" at open, "++read_tmo_ms" 1 to 3000) and the
// open-hardware boards (ar488: the board resets when its port opens, what it
// sends before its first answer is dropped, "++savecfg" never sent, since it
// writes the board's memory, "++read_tmo_ms" up to 32000); any other answer
// is served as the commercial family. Both read with "++read eoi" and get
// the settings the LAN face sends a LAN adapter. They are modelled from the
// controllers' published command sets, not tried on hardware.

#include "SerialPort.h"

#include <common/AdapterVersion.h>

#include <cstddef>
#include <string>

namespace talvane_serial {

// The bytes that come from a controller after its port opened, cut into
// lines: the first that the one parser takes for a version answer is the
// controller's; every byte before it (a board's start-up noise, the end of
// an answer cut short) is dropped, and no line is kept past the longest
// answer however long the noise.
class VersionScanner {
public:
    // Takes the bytes that came; true once a version line is among them,
    // with its answer in answer.
    bool Feed(const char* bytes, std::size_t count, talvane_common::VersionAnswer& answer);
    // Whole lines seen after the version line (answers to a question asked
    // again), which the first exchange waits out.
    std::size_t LinesAfter() const { return m_after; }

private:
    std::string m_line;
    bool m_found = false;
    bool m_overlong = false;  // the line in the making is past the longest answer: noise
    std::size_t m_after = 0;
};

// How long the first exchange asks, and how often.
constexpr long kVersionAskEveryMs = 250;
constexpr long kVersionWaitMs = 3000;

// Opens the port and asks "++ver" every 250 ms until a version line comes
// or 3 s pass (a board that resets when its port opens answers late); the
// bytes before that line, and the answers to the questions asked again, are
// dropped. On failure nothing is left open.
SerialResult OpenController(const std::string& device, const LineSettings& settings, SerialPort& port,
                            talvane_common::VersionAnswer& answer);

}  // namespace talvane_serial
