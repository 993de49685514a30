#pragma once
// Numbers as a person or a client writes them in a setting, a command word or
// an address: decimal digits only, no sign, no blanks, no exponent, within a
// bound. One reader for the faces' settings, the program's words, a host's
// port and a VXI-11 device name, so that each takes its numbers the same way.

#include <string>

namespace talvane_common {

// Decimal digits only, at most most; value is undefined when false.
bool WholeNumber(const std::string& text, unsigned long long most, unsigned long long& value);
// The same from low to high, as an int; value is left as it is when false.
bool WholeNumber(const std::string& text, int low, int high, int& value);

// Digits with at most one decimal point ("0.8", "2.", "60"), no sign, no
// blanks, no exponent, at most most; read as in the C locale.
bool DecimalNumber(const std::string& text, double most, double& value);

}  // namespace talvane_common
