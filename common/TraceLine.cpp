// Writing and reading back the lines of a bus trace. The reader takes exactly
// what Format writes, so that every line it accepts is written back the same.

#include "TraceLine.h"

#include <climits>
#include <cstdio>
#include <vector>

namespace talvane_common {
namespace {

// The longest piece of a line a message quotes.
constexpr std::size_t kMostExcerpt = 64;

// Gives at least one field, even for empty text, so Parse may use fields[0] unchecked. Two tabs in
// a row give an empty field, which no later check accepts.
std::vector<std::string> SplitAtTabs(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = text.find('\t', start);
        fields.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// "key value": the value after the key and one blank.
bool Value(const std::string& field, const char* key, std::string& value)
{
    // The blank belongs to the prefix: with the key "ibsta", "ibsta 0x2100" gives "0x2100", while
    // "ibsta" alone is refused.
    const std::string prefix = std::string(key) + " ";
    if (field.compare(0, prefix.size(), prefix) != 0)
        return false;
    value = field.substr(prefix.size());
    return !value.empty();
}

// A number of a C long, as std::to_string writes it.
bool LongNumber(const std::string& text, long& value)
{
    long long number = 0;
    // A long has 32 bits on Windows and often 64 elsewhere, so the range is tested before the cast
    // could cut the number.
    if (!ParseDecimal(text, number) || number < LONG_MIN || number > LONG_MAX)
        return false;
    value = static_cast<long>(number);
    return true;
}

// ibsta as "0x%04x" writes it: four lower-case hex digits.
bool StatusWord(const std::string& text, int& value)
{
    if (text.size() != 6 || text.compare(0, 2, "0x") != 0)
        return false;
    value = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
        const char c = text[i];
        // Upper-case digits are refused because Format never writes them. "0x2100" runs through 2,
        // 33 and 528 to 8448.
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        value = value * 16 + digit;
    }
    return true;
}

// Microseconds, written "<n> us".
bool Duration(const std::string& field, long long& micros)
{
    const std::string unit = " us";
    // The size test also refuses " us" with no number before it, and keeps the subtraction from
    // wrapping.
    if (field.size() <= unit.size() || field.compare(field.size() - unit.size(), unit.size(), unit) != 0)
        return false;
    return ParseDecimal(field.substr(0, field.size() - unit.size()), micros) && micros >= 0;
}

// "YYYY-MM-DD hh:mm:ss.mmm", as WallClockText writes it.
bool WallClock(const std::string& field)
{
    const char pattern[] = "0000-00-00 00:00:00.000";
    if (field.size() != sizeof pattern - 1)
        return false;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const bool digit = field[i] >= '0' && field[i] <= '9';
        // A '0' in the pattern stands for any digit, and every other character must match itself.
        // Only the shape is checked, not the range of a month or an hour.
        if (pattern[i] == '0' ? !digit : field[i] != pattern[i])
            return false;
    }
    return true;
}

}  // namespace

std::string Excerpt(const std::string& text)
{
    if (text.size() <= kMostExcerpt)
        return Quote(text);
    // The count is that of the whole text, not of the piece quoted.
    return Quote(text.substr(0, kMostExcerpt)) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string Format(const TraceLine& line)
{
    char status[16];
    // The mask keeps 16 bits, so that the word is always the four digits StatusWord asks for, even
    // if a higher bit is set.
    std::snprintf(status, sizeof status, "0x%04x", static_cast<unsigned>(line.ibsta) & 0xffffu);
    std::string text = Format(line.call) + "\tibsta " + status;
    // The fields from here on stand in the order in which Parse walks them; a change to one needs
    // the same change in the other.
    if (line.ibsta & kErr)
        text += std::string("\tiberr ") + Mnemonic(line.iberr);
    text += "\tibcntl " + std::to_string(line.ibcntl);
    if (line.hasDescriptor)
        text += "\tud " + std::to_string(line.descriptor);
    text += "\t" + std::to_string(line.micros) + " us";
    text += "\t" + line.time;
    return text;
}

bool Parse(const std::string& text, TraceLine& line, std::string& why)
{
    std::string clean = text;
    if (!clean.empty() && clean.back() == '\r')
        clean.pop_back();  // a trace copied through a Windows tool
    const std::vector<std::string> fields = SplitAtTabs(clean);
    TraceLine parsed;
    if (!Parse(fields[0], parsed.call)) {
        why = "not a driver call: " + Excerpt(fields[0]);
        return false;
    }
    // next is the field to be read. It moves on only when a field has been accepted, so an
    // optional field that is absent leaves it in place for the next check.
    std::size_t next = 1;
    std::string value;
    if (next >= fields.size() || !Value(fields[next], "ibsta", value) || !StatusWord(value, parsed.ibsta)) {
        why = "no ibsta after the call";
        return false;
    }
    ++next;
    if (parsed.ibsta & kErr) {
        if (next >= fields.size() || !Value(fields[next], "iberr", value) ||
            !ErrorOfMnemonic(value, parsed.iberr)) {
            why = "ibsta has ERR but no iberr follows";
            return false;
        }
        ++next;
    }
    // The call's own " ERR <mnemonic>" is what ibsta and iberr say.
    if (parsed.call.error != ((parsed.ibsta & kErr) ? parsed.iberr : -1)) {
        why = "the call's ERR differs from its ibsta and iberr";
        return false;
    }
    if (next >= fields.size() || !Value(fields[next], "ibcntl", value) || !LongNumber(value, parsed.ibcntl)) {
        why = "no ibcntl";
        return false;
    }
    ++next;
    // The descriptor is optional here: a field with another key falls through to the duration.
    // TraceReader::Next is what insists on it for ibdev.
    if (next < fields.size() && Value(fields[next], "ud", value)) {
        if (!LongNumber(value, parsed.descriptor)) {
            why = "the descriptor is not a number";
            return false;
        }
        parsed.hasDescriptor = true;
        ++next;
    }
    if (next >= fields.size() || !Duration(fields[next], parsed.micros)) {
        why = "no duration in microseconds";
        return false;
    }
    ++next;
    if (next >= fields.size() || !WallClock(fields[next])) {
        why = "no time (YYYY-MM-DD hh:mm:ss.mmm)";
        return false;
    }
    parsed.time = fields[next];
    // next still stands on the time, which must be the last field.
    if (next + 1 != fields.size()) {
        why = "more fields than a trace line has";
        return false;
    }
    // The result is handed over only once every field has passed, so a refused line leaves the
    // caller's untouched.
    line = parsed;
    return true;
}

}  // namespace talvane_common
