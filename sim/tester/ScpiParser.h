#pragma once
// The program-message syntax of the simulated tester, as a SCPI instrument
// reads it: commands separated by ";", a header of mnemonics separated by ":"
// (a leading ":" starts at the root, without it a command after ";" continues
// at the level of the previous one), "?" for a query, "*" for the IEEE 488.2
// common commands, and comma-separated arguments after white space. Header
// mnemonics match case-insensitively in their short or their long form.

#include <string>
#include <vector>

namespace sim {

struct ScpiArgument {
    std::string text;     // without the quotes of a string argument
    bool quoted = false;
};

struct ScpiCommand {
    std::vector<std::string> path;  // header mnemonics in upper case; "*IDN" for a common command
    bool common = false;
    bool query = false;
    std::vector<ScpiArgument> arguments;
};

// The text in upper case, letters of the C locale only: headers, choices and
// table names compare this way.
std::string UpperCase(const std::string& text);

// The command units of a message, split at ";" outside quoted strings.
std::vector<std::string> SplitUnits(const std::string& message);

// Parses one unit. root is the header path in force (the previous command's
// path without its last mnemonic) and is updated for the next unit. Returns 0,
// or the SCPI error code of the syntax fault.
int ParseUnit(const std::string& unit, std::vector<std::string>& root, ScpiCommand& command);

// A header pattern in SCPI notation, "CONFigure:EGPRs:BS:LEVel": the upper-case
// lead of each mnemonic is its short form, the whole mnemonic its long form.
bool MatchHeader(const char* pattern, const std::vector<std::string>& path);

}  // namespace sim
