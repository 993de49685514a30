#pragma once
// Reading the words of a line a person or a client typed: the shell's
// commands, the adapter commands and the handset requests of talvane serve.
// One trim and one whole-number reader, so that every line of the program
// takes its blanks and its numbers the same way.

#include <common/Numbers.h>

#include <string>
#include <vector>

namespace talvane_cli {

// The text without the blanks (space, tab, CR, LF) at either end.
std::string Trimmed(const std::string& text);
// The words of the text, split at spaces and tabs.
std::vector<std::string> Words(const std::string& text);
// A decimal whole number from low to high, nothing else in the word (no
// sign, no blank); value is left as it is otherwise. The one reader of
// common/, which the faces' settings and net/ take their numbers with too.
using talvane_common::WholeNumber;

// A field as RFC 4180 writes it: in double quotes, each one doubled, when it
// holds a comma, a double quote or a line end.
std::string CsvField(const std::string& field);

}  // namespace talvane_cli
