// Locale-free number conversion for the simulated tester, on std::from_chars
// and std::to_chars so that the bytes are the same on every platform.

#include "ScpiNumber.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

namespace sim {
namespace {

// Turns decimal text into numbers and back. Both readers check the text against the accepted
// syntax by hand before std::from_chars converts it, because from_chars alone would stop at the
// first foreign character and would take words such as "inf" for a real. On failure they return
// false and leave the caller's value as it was.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the run of digits starting at position i.
std::size_t Digits(const std::string& text, std::size_t i)
{
    std::size_t n = 0;
    while (i + n < text.size() && IsDigit(text[i + n]))
        ++n;
    return n;
}

}  // namespace

bool ParseReal(const std::string& text, double& value)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t start = i;
    const std::size_t whole = Digits(text, i);
    i += whole;
    std::size_t fraction = 0;
    if (i < text.size() && text[i] == '.') {
        fraction = Digits(text, i + 1);
        i += 1 + fraction;
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, while "." or a bare sign has
    // none and fails.
    if (whole + fraction == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        const std::size_t exponent = Digits(text, j);
        if (exponent == 0)
            return false;
        i = j + exponent;
    }
    if (i != text.size())
        return false;
    double parsed = 0.0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    // The range starts past the sign because from_chars takes no leading plus; a minus is applied
    // to the result below.
    const auto result = std::from_chars(first, last, parsed);
    // Correct syntax can still be out of range: "1e999" gets this far and is refused here.
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(parsed))
        return false;
    value = text[0] == '-' ? -parsed : parsed;
    return true;
}

bool ParseInteger(const std::string& text, long long& value)
{
    std::size_t start = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        start = 1;
    // For "-12" start is 1 and two digits must fill the two characters left. Empty text or a lone
    // sign leaves nothing after start and is refused.
    if (Digits(text, start) != text.size() - start || text.size() == start)
        return false;
    long long parsed = 0;
    const char* last = text.data() + text.size();
    const auto result = std::from_chars(text.data() + start, last, parsed);
    if (result.ec != std::errc() || result.ptr != last)
        return false;
    value = text[0] == '-' ? -parsed : parsed;
    return true;
}

std::string FormatFixed(double value, int decimals)
{
    char buffer[64];
    if (value == 0.0)
        value = 0.0;  // no "-0.00"
    // With two decimals, -0.004 prints as "-0.00" here and leaves the function as "0.00".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return "0";
    std::string text(buffer, result.ptr);
    // A small negative value that rounds to zero prints without its sign.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

}  // namespace sim
