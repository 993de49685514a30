// Whole and decimal numbers without sign, blanks or exponent, within a bound.

#include "Numbers.h"

#include <locale>
#include <sstream>

namespace talvane_common {

bool WholeNumber(const std::string& text, unsigned long long most, unsigned long long& value)
{
    if (text.empty())
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (digit > most || value > (most - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

bool WholeNumber(const std::string& text, int low, int high, int& value)
{
    unsigned long long number = 0;
    if (high < 0 || !WholeNumber(text, static_cast<unsigned long long>(high), number) ||
        number < static_cast<unsigned long long>(low < 0 ? 0 : low))
        return false;
    value = static_cast<int>(number);
    return true;
}

bool DecimalNumber(const std::string& text, double most, double& value)
{
    std::size_t digits = 0, points = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return false;
    }
    if (digits == 0 || points > 1)
        return false;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double read = 0.0;
    if (!(in >> read) || read > most)
        return false;
    value = read;
    return true;
}

}  // namespace talvane_common
