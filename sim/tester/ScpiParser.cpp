// SCPI message splitting, header parsing and mnemonic matching.

#include "ScpiParser.h"

#include "ErrorQueue.h"

#include <cctype>

namespace sim {
namespace {

// Breaks a program message into commands and tells whether a command's header fits a pattern.
// SplitUnits cuts the message into units, ParseUnit turns each into a ScpiCommand, and MatchHeader
// compares the resulting path with a pattern. Units have to be parsed in message order with the
// same root, since a header without a leading colon is completed from it. Syntax faults come back
// as nonzero codes for the caller to queue.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

bool IsMnemonic(const std::string& text)
{
    // The casts are needed because the <cctype> functions are undefined for negative char values.
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// Splits the argument text at commas outside quoted strings.
int ParseArguments(const std::string& text, std::vector<ScpiArgument>& arguments)
{
    std::size_t i = 0;
    // Each pass reads one argument, then ends or steps over a comma. A comma at the end therefore
    // starts a pass that finds no text, so "1," gives kMissingParameter.
    for (;;) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        ScpiArgument argument;
        // A quoted argument may be empty and may hold commas and blanks; an unquoted one may not.
        if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
            const char quote = text[i++];
            argument.quoted = true;
            for (;;) {
                if (i >= text.size())
                    return kInvalidString;
                if (text[i] == quote) {
                    if (i + 1 < text.size() && text[i + 1] == quote) {  // a doubled quote stands for one
                        argument.text += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                argument.text += text[i++];
            }
            while (i < text.size() && IsBlank(text[i]))
                ++i;
            // Only blanks may stand between the closing quote and the next comma, so "ab"c is
            // refused.
            if (i < text.size() && text[i] != ',')
                return kInvalidSeparator;
        } else {
            const std::size_t comma = text.find(',', i);
            const std::size_t end = comma == std::string::npos ? text.size() : comma;
            argument.text = Trim(text.substr(i, end - i));
            if (argument.text.empty())
                return kMissingParameter;
            // The ends are already trimmed, so a blank found here lies between two words without a
            // comma, as in "1 2".
            for (char c : argument.text)
                if (IsBlank(c))
                    return kSyntaxError;
            i = end;
        }
        arguments.push_back(argument);
        if (i >= text.size())
            return 0;
        ++i;  // the comma
    }
}

}  // namespace

std::string UpperCase(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

std::vector<std::string> SplitUnits(const std::string& message)
{
    std::vector<std::string> units;
    std::string unit;
    char quote = 0;
    for (char c : message) {
        // The quotes stay in the unit for ParseArguments to remove. A doubled quote closes the
        // string and reopens it at once, so it needs no case of its own here.
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            units.push_back(unit);
            unit.clear();
            continue;
        }
        unit += c;
    }
    // The last unit is added even when empty: "A;" gives "A" and "", and an empty message gives
    // one empty unit. TesterModel::Execute counts on this when it skips a blank last unit.
    units.push_back(unit);
    return units;
}

int ParseUnit(const std::string& unitText, std::vector<std::string>& root, ScpiCommand& command)
{
    command = ScpiCommand();
    const std::string unit = Trim(unitText);
    if (unit.empty())
        return kSyntaxError;
    std::size_t headerEnd = 0;
    while (headerEnd < unit.size() && !IsBlank(unit[headerEnd]))
        ++headerEnd;
    std::string header = unit.substr(0, headerEnd);
    const std::string rest = unit.substr(headerEnd);
    // The header was cut at the first blank, so the question mark has to touch it; after a blank
    // it would be read as an argument.
    if (!header.empty() && header.back() == '?') {
        command.query = true;
        header.pop_back();
    }
    if (header.empty())
        return kSyntaxError;

    if (header[0] == '*') {
        const std::string name = header.substr(1);
        if (!IsMnemonic(name))
            return kSyntaxError;
        // root is left alone here, so in "CONF:BS:LEV 1;*OPC?;BAND 2" the last header still
        // becomes CONF:BS:BAND.
        command.common = true;
        command.path.push_back("*" + UpperCase(name));
    } else {
        std::vector<std::string> path;
        std::size_t i = 0;
        if (header[0] == ':') {
            i = 1;
        } else {
            path = root;
        }
        for (;;) {
            const std::size_t colon = header.find(':', i);
            const std::string mnemonic = header.substr(i, colon == std::string::npos ? std::string::npos : colon - i);
            // This also refuses the empty mnemonic that "A::B" or a colon at the end produces.
            if (!IsMnemonic(mnemonic))
                return kSyntaxError;
            path.push_back(UpperCase(mnemonic));
            if (colon == std::string::npos)
                break;
            i = colon + 1;
        }
        command.path = path;
        // root changes only once the whole header has passed. After "CONF:CSYS" it holds CONF, so
        // "BS:LEV" in the next unit becomes CONF:BS:LEV and leaves CONF:BS. The loop has added at
        // least one mnemonic, so end() - 1 is valid.
        root.assign(path.begin(), path.end() - 1);
    }

    const std::string arguments = Trim(rest);
    if (!arguments.empty())
        return ParseArguments(arguments, command.arguments);
    return 0;
}

bool MatchHeader(const char* pattern, const std::vector<std::string>& path)
{
    std::size_t element = 0;
    const char* p = pattern;
    while (*p) {
        if (element >= path.size())
            return false;
        std::string shortForm;
        std::string longForm;
        bool lead = true;
        // Builds both forms of one mnemonic: "CONFigure" gives CONF and CONFIGURE, and anything
        // between them, such as CONFIG, does not match. The given path must already be in upper
        // case, as ParseUnit leaves it.
        for (; *p && *p != ':'; ++p) {
            const char c = *p;
            const bool lower = std::islower(static_cast<unsigned char>(c)) != 0;
            if (lower)
                lead = false;
            if (lead)
                shortForm += c;
            longForm += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        const std::string& given = path[element++];
        if (given != shortForm && given != longForm)
            return false;
        if (*p == ':')
            ++p;
    }
    // A path longer than the pattern is no match, just as a shorter one is refused at the top of
    // the loop.
    return element == path.size();
}

}  // namespace sim
