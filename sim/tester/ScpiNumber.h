#pragma once
// Numbers as the simulated tester reads and prints them: strict decimal syntax
// and the C locale's decimal point, whatever locale the process has set. A
// value with anything after the number, a comma as decimal point or a text
// like "inf" is no number.

#include <string>

namespace sim {

// Optional sign, digits with an optional point (or a point and digits), an
// optional exponent; nothing else.
bool ParseReal(const std::string& text, double& value);
// Optional sign and digits only.
bool ParseInteger(const std::string& text, long long& value);

// The value with that many decimals, as "%.*f" prints it in the C locale.
std::string FormatFixed(double value, int decimals);

}  // namespace sim
