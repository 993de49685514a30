#pragma once
// The program's JSON output of text that came from outside: a tester's reply,
// a command line as the user typed it, the identity a station gave. JSON
// holds UTF-8 only, and such text may hold any byte; each byte that is not
// part of valid UTF-8 is written as the four characters \xHH (its value in
// hex), so that the bytes stay readable and the output is always written.

#include <nlohmann/json.hpp>

#include <string>

namespace talvane_cli {

// The text with every byte that is not valid UTF-8 written as \xHH.
std::string Utf8Escaped(const std::string& text);

// The value as JSON text (dump's indent), every string and key in it escaped so.
std::string JsonText(const nlohmann::json& value, int indent = -1);

}  // namespace talvane_cli
