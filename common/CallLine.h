#pragma once
// The transcript line of one NI-488.2 driver call: the one format for a call
// everywhere, in the simulated bus's transcript, in the talvane program's
// --trace, at the start of each line of the trace driver, and what the replay
// driver reads back. Examples:
//   ibdev 0 4 0 12 1 0        ibwrt 1 "*IDN?"        ibrd 1 1024 "SIM,1\n"
//   ibwait 1 0                ibtmo 1 12             ibrd 1 1024 ERR EABO
// The function, its numeric arguments (descriptor first), the quoted bytes of a
// write or of what a read received, then " ERR <mnemonic>" when the call failed
// and " (injected)" when the simulated bus was told to fail it.

#include "Ni488Codes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace talvane_common {

// "\n" for a line feed, "\x01" for other control and non-ASCII bytes, "\"" and
// "\\", in double quotes: any bytes as one printable token without blanks of
// its own but spaces.
std::string Quote(const std::string& bytes);
// The same escapes without the quotes, and a double quote left as it is: any
// bytes (a tester's reply, a field of a trace) as text a terminal shows and
// does not obey, for a person to read.
std::string Printable(const std::string& bytes);
// Reads one quoted token that starts at text[position], as Quote writes it, and
// moves position past its closing quote. False for anything Quote cannot have
// written; position is then left where it was.
bool Unquote(const std::string& text, std::size_t& position, std::string& bytes);

// A whole number as std::to_string writes it: "0", or digits without a
// leading zero after an optional "-" ("-0", "+5", "007" and " 5" are refused).
bool ParseDecimal(const std::string& token, long long& value);

struct CallLine {
    std::string function;       // "ibwrt"
    std::vector<long> numbers;  // the descriptor (or board) and the numeric arguments
    bool hasBytes = false;      // bytes written, or bytes a read received
    std::string bytes;
    int error = -1;             // iberr of a failed call; -1 when it did not fail
    bool injected = false;
};

bool operator==(const CallLine& a, const CallLine& b);
inline bool operator!=(const CallLine& a, const CallLine& b) { return !(a == b); }

std::string Format(const CallLine& call);
// False when the text is not a call line.
bool Parse(const std::string& text, CallLine& call);
// What the host asked for, without the outcome: the function, its numbers and
// the bytes of a write; what a read received and the failure are left out.
// Two calls with the same request are the same call of a host.
CallLine Request(const CallLine& call);

}  // namespace talvane_common
