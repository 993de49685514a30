#pragma once
// The answer of a GPIB controller of the "++" command set (a LAN-GPIB adapter,
// a USB-serial controller, talvane serve --protocol prologix) to "++ver", and
// the family of controller it names. Every reader of that answer (the demo's
// station probe, and a face that asks a controller its version) takes it
// from here, so that they never differ over what is an answer: one line of printable text, CR LF or LF ended, at
// most kMostVersionAnswer bytes with its end and nothing after it. An
// endless stream, binary bytes, a line too long or a second line is no
// answer: it is what a station that speaks another protocol sends, and
// taking it for a version would cost every later check its time-out.
//
// The parse is a pure function of the bytes received so far, so that a
// reader calls it again after each chunk until it is no longer Partial, and a
// table of cases pins it.

#include <cstddef>
#include <string>

namespace talvane_common {

// The most bytes an answer may take, its line end included.
constexpr std::size_t kMostVersionAnswer = 200;

enum class VersionState {
    Partial,   // no line end yet, and nothing wrong so far: wait for more
    Answered,  // one line of printable text
    NoAnswer,  // not a version line (why says what is wrong)
};

// The families of controller that a version line names; Other for any line
// no row of the table begins.
enum class ControllerFamily {
    Other,
    Prologix,  // a Prologix-style adapter or the commercial USB controllers, talvane serve's among them
    Ar488,     // the open-hardware USB-serial boards
};

// One row of the families' table: a version line that begins with
// answerBegins names that family; the rest is what a serial line to a
// controller of the family needs (serial/Controller.h; over TCP the LAN face
// sends what it always has). The families are modelled from the
// controllers' published command sets, not tried on hardware.
struct ControllerRow {
    ControllerFamily family;
    const char* name;          // for messages, TALVANE_LAN_DIALECT and serve --dialect: "prologix"
    const char* answerBegins;  // the start of its version line
    const char* atOpen;        // lines sent before the adapter's settings ("++savecfg 0": the
                               // settings that follow are not written to its memory at every change)
    long mostReadMs;           // the largest "++read_tmo_ms" it takes
    bool resetsOnOpen;         // the board restarts when its port opens: what comes before its answer is dropped
    bool savesOnSaveCfg;       // "++savecfg" writes its memory, and is never sent
    bool spollCurrent;         // "++spoll" without an address polls the current one
    bool modelled;             // false: a line of no family, served as the commercial one
    const char* model;         // the version line of the model talvane serve --pty plays
};

// The row of a dialect's name ("prologix", "ar488"); null for any other.
const ControllerRow* ControllerNamed(const std::string& name);

// What the bytes received after "++ver" are.
struct VersionAnswer {
    VersionState state = VersionState::Partial;
    std::string line;  // Answered: the text, without its line end
    ControllerFamily family = ControllerFamily::Other;  // Answered: the family the line names
    std::string why;   // NoAnswer: what is wrong, for a message to the user
};

// The bytes received so far after "++ver", as one answer.
VersionAnswer ParseVersionAnswer(const std::string& received);

// The row of a family; Other's row has an empty answerBegins.
const ControllerRow& ControllerOf(ControllerFamily family);

}  // namespace talvane_common
