// Writing and reading back the lines of a bus trace.

#include "TraceLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace talvane_driver {
namespace {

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
    const std::string prefix = std::string(key) + " ";
    if (field.compare(0, prefix.size(), prefix) != 0)
        return false;
    value = field.substr(prefix.size());
    return !value.empty();
}

bool Integer(const std::string& text, int base, long long& value)
{
    if (text.empty() || text.size() > 24)
        return false;
    char* stop = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &stop, base);
    return errno == 0 && *stop == '\0';
}

// Microseconds, written "<n> us".
bool Duration(const std::string& field, long long& micros)
{
    const std::string unit = " us";
    if (field.size() <= unit.size() || field.compare(field.size() - unit.size(), unit.size(), unit) != 0)
        return false;
    return Integer(field.substr(0, field.size() - unit.size()), 10, micros) && micros >= 0;
}

}  // namespace

std::string Format(const TraceLine& line)
{
    char status[16];
    std::snprintf(status, sizeof status, "0x%04x", static_cast<unsigned>(line.ibsta) & 0xffffu);
    std::string text = Format(line.call) + "\tibsta " + status;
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
        why = "not a driver call: " + fields[0];
        return false;
    }
    std::size_t next = 1;
    std::string value;
    long long number = 0;
    if (next >= fields.size() || !Value(fields[next], "ibsta", value) || value.compare(0, 2, "0x") != 0 ||
        !Integer(value.substr(2), 16, number) || number < 0 || number > 0xffff) {
        why = "no ibsta after the call";
        return false;
    }
    parsed.ibsta = static_cast<int>(number);
    ++next;
    if (parsed.ibsta & kErr) {
        if (next >= fields.size() || !Value(fields[next], "iberr", value) ||
            !ErrorOfMnemonic(value, parsed.iberr)) {
            why = "ibsta has ERR but no iberr follows";
            return false;
        }
        ++next;
    }
    if (next >= fields.size() || !Value(fields[next], "ibcntl", value) || !Integer(value, 10, number)) {
        why = "no ibcntl";
        return false;
    }
    parsed.ibcntl = static_cast<long>(number);
    ++next;
    if (next < fields.size() && Value(fields[next], "ud", value)) {
        if (!Integer(value, 10, number)) {
            why = "the descriptor is not a number";
            return false;
        }
        parsed.hasDescriptor = true;
        parsed.descriptor = static_cast<long>(number);
        ++next;
    }
    if (next >= fields.size() || !Duration(fields[next], parsed.micros)) {
        why = "no duration in microseconds";
        return false;
    }
    ++next;
    if (next >= fields.size() || fields[next].empty()) {
        why = "no time";
        return false;
    }
    parsed.time = fields[next];
    if (next + 1 != fields.size()) {
        why = "more fields than a trace line has";
        return false;
    }
    line = parsed;
    return true;
}

}  // namespace talvane_driver
