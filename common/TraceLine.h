#pragma once
// One line of a bus trace: the call's transcript line, then, separated by tabs
// (which the transcript line never holds, since its bytes are quoted), what
// the call left and when it ran:
//   ibwrt 1 "*IDN?"<TAB>ibsta 0x2100<TAB>ibcntl 5<TAB>41 us<TAB>2026-12-23 19:20:01.123
//   ibrd 1 1024 ERR EABO<TAB>ibsta 0xc100<TAB>iberr EABO<TAB>ibcntl 0<TAB>3000120 us<TAB>...
// iberr stands only when ibsta has ERR; an ibdev line also holds the
// descriptor the driver returned ("ud 1"), which a replay hands back. The
// trace driver writes these lines, the replay driver and `talvane trace show`
// read them.

#include "CallLine.h"

#include <string>

namespace talvane_common {

struct TraceLine {
    CallLine call;
    int ibsta = 0;
    int iberr = -1;        // when ibsta has ERR
    long ibcntl = 0;
    bool hasDescriptor = false;  // ibdev: the descriptor it returned
    long descriptor = 0;
    long long micros = 0;  // how long the call took
    std::string time;      // local wall-clock time the call began, "YYYY-MM-DD hh:mm:ss.mmm"
};

// The line without its line feed.
std::string Format(const TraceLine& line);
// False, with the reason, when the text is not a trace line.
// It reads exactly what Format writes: the numbers as std::to_string writes
// them, ibsta in four hex digits, the time in the form above; the why quotes
// at most a short piece of the text.
bool Parse(const std::string& text, TraceLine& line, std::string& why);
// The text quoted for a message: the first bytes only of a long one.
std::string Excerpt(const std::string& text);

}  // namespace talvane_common
