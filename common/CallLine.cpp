// Writing and reading back the transcript line of a driver call.

#include "CallLine.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace talvane_common {
namespace {

// Both tags carry their leading blank, so Format appends them directly and Parse matches them
// while position still stands on that blank.
const char kErrTag[] = " ERR ";
const char kInjectedTag[] = " (injected)";

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool StartsWith(const std::string& text, std::size_t position, const char* prefix)
{
    // A position equal to the text's size is allowed and simply does not match; beyond it compare
    // would throw, so callers keep position within the text.
    return text.compare(position, std::char_traits<char>::length(prefix), prefix) == 0;
}

// One decimal number up to the next blank or the end; position moves past it.
bool ReadNumber(const std::string& text, std::size_t& position, long& value)
{
    // Two blanks in a row, or one at the end of the line, give an empty token, which ParseDecimal
    // refuses. The range check matters where long is narrower than long long, as on Windows.
    std::size_t end = text.find(' ', position);
    if (end == std::string::npos)
        end = text.size();
    long long number = 0;
    if (!ParseDecimal(text.substr(position, end - position), number) || number < LONG_MIN || number > LONG_MAX)
        return false;
    value = static_cast<long>(number);
    position = end;
    return true;
}

// Control and non-ASCII bytes as escapes, a backslash doubled, and with
// quotes a double quote escaped as well.
std::string Escape(const std::string& bytes, bool quotes)
{
    std::string text;
    // Read as unsigned char, a byte such as 0xff stays 255 and prints as two hex digits; as a
    // negative char it would be widened to more digits than hex holds.
    for (unsigned char c : bytes) {
        switch (c) {
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\t': text += "\\t"; break;
        case '\\': text += "\\\\"; break;
        default:
            if (c == '"' && quotes) {
                text += "\\\"";
            } else if (c < 0x20 || c >= 0x7f) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                text += hex;
            } else {
                text += static_cast<char>(c);
            }
        }
    }
    return text;
}

}  // namespace

std::string Quote(const std::string& bytes) { return "\"" + Escape(bytes, true) + "\""; }

std::string Printable(const std::string& bytes) { return Escape(bytes, false); }

bool ParseDecimal(const std::string& token, long long& value)
{
    // For "-0" first is 1 and the digit there is 0 in a token of size 2, so it is refused, while
    // "0" alone passes. The longest accepted token is 20 characters, the length of
    // "-9223372036854775808".
    const std::size_t first = !token.empty() && token[0] == '-' ? 1 : 0;
    if (token.size() <= first || token.size() > 20 || (token[first] == '0' && token.size() != 1))
        return false;
    for (std::size_t i = first; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9')
            return false;
    }
    // strtoll reports overflow only by setting errno, so an old value must be cleared first.
    // 9223372036854775808 passes the digit checks but fails here, with value already set to the
    // largest long long.
    errno = 0;
    value = std::strtoll(token.c_str(), nullptr, 10);
    return errno == 0;
}

bool Unquote(const std::string& text, std::size_t& position, std::string& bytes)
{
    if (position >= text.size() || text[position] != '"')
        return false;
    // Collected apart and handed over only at the closing quote, so a refused token leaves both
    // bytes and position untouched.
    std::string out;
    for (std::size_t i = position + 1; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"') {
            bytes = out;
            position = i + 1;
            return true;
        }
        if (c < 0x20 || c >= 0x7f)
            return false;  // Quote escapes every such byte
        if (c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        if (++i >= text.size())
            return false;
        switch (text[i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'x': {
            // Both digits are bounds-checked before use; \xff gives 15 * 16 + 15 = 255. Skipping
            // two leaves i on the last digit, and the loop's own step moves past it.
            const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0)
                return false;
            out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return false;  // no closing quote
}

bool operator==(const CallLine& a, const CallLine& b)
{
    return a.function == b.function && a.numbers == b.numbers && a.hasBytes == b.hasBytes && a.bytes == b.bytes &&
           a.error == b.error && a.injected == b.injected;
}

std::string Format(const CallLine& call)
{
    std::string line = call.function;
    for (long number : call.numbers)
        line += " " + std::to_string(number);
    // Tested by the flag, not by the length: a read that received nothing is still written as ""
    // and stays distinct from a call without bytes.
    if (call.hasBytes)
        line += " " + Quote(call.bytes);
    // Zero is a valid iberr (EDVR), so only negative values mean that the call did not fail.
    if (call.error >= 0)
        line += std::string(kErrTag) + Mnemonic(call.error);
    if (call.injected)
        line += kInjectedTag;
    return line;
}

// Reads the parts in the order Format writes them. In ibrd 1 1024 ERR EABO the name ends at 4, the
// numbers 1 and 1024 bring position to 11, the tag to 16 and the mnemonic to 20, the end of the
// text.
bool Parse(const std::string& text, CallLine& call)
{
    CallLine parsed;
    std::size_t position = 0;
    while (position < text.size() && text[position] >= 'a' && text[position] <= 'z')
        ++position;
    if (position == 0)
        return false;
    parsed.function = text.substr(0, position);
    while (position < text.size()) {
        // Must come before the blank is consumed, or ERR would be taken for a number and the line
        // refused.
        if (StartsWith(text, position, kErrTag))
            break;
        if (text[position] != ' ')
            return false;
        ++position;
        if (position < text.size() && text[position] == '"') {
            // The quoted bytes come once and after the numbers: a second quoted token is refused
            // here, a number after the bytes below.
            if (parsed.hasBytes || !Unquote(text, position, parsed.bytes))
                return false;
            parsed.hasBytes = true;
            continue;
        }
        long number = 0;
        if (parsed.hasBytes || !ReadNumber(text, position, number))
            return false;
        parsed.numbers.push_back(number);
    }
    if (StartsWith(text, position, kErrTag)) {
        // sizeof counts the terminating null, which is not in the text, hence the one less.
        position += sizeof kErrTag - 1;
        std::size_t end = text.find(' ', position);
        if (end == std::string::npos)
            end = text.size();
        if (!ErrorOfMnemonic(text.substr(position, end - position), parsed.error))
            return false;
        position = end;
        if (StartsWith(text, position, kInjectedTag)) {
            parsed.injected = true;
            position += sizeof kInjectedTag - 1;
        }
    }
    if (position != text.size())
        return false;
    // Assigned only once the whole text has been accepted, so on false the caller's call is
    // unchanged.
    call = parsed;
    return true;
}

CallLine Request(const CallLine& call)
{
    CallLine request;
    request.function = call.function;
    request.numbers = call.numbers;
    // Only a write's bytes are part of what was asked. A read of 1024 bytes that received
    // "SIM,1\n" and one that failed with EABO both reduce to ibrd 1 1024 and compare equal, as
    // error and injected keep their defaults.
    if (call.function == "ibwrt") {
        request.hasBytes = call.hasBytes;
        request.bytes = call.bytes;
    }
    return request;
}

}  // namespace talvane_common
