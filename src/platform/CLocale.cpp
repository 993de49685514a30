// The C-locale number conversions, in one form for every platform.
//
// Formatting walks the format itself and hands each conversion, with its own
// argument, to the C library's snprintf; the only part of a conversion that the
// host's locale can change is the radix point of a floating conversion, which
// is put back to '.' in that conversion's text alone (a "%s" argument holding a
// comma is never touched), and the text padded again to its field width where
// a radix point of several bytes had counted towards it. Thousands grouping
// (the ' flag) is dropped: the C locale has none. Parsing uses std::from_chars,
// which knows no locale at all. Neither touches the process's or the thread's
// locale, so a host that calls setlocale on another thread is not disturbed.

#include "CLocale.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <locale.h>
#include <string>
#include <type_traits>

namespace talvane {
namespace {

// Length modifiers of a conversion.
enum class Length { kNone, kChar, kShort, kLong, kLongLong, kMax, kSize, kPtrdiff, kLongDouble };

struct Conversion {
    std::string directive;  // "%" flags width precision length conversion, '*' resolved
    Length length = Length::kNone;
    char letter = 0;
};

// Appends the text of one conversion with its argument; false on an encoding error.
template <typename T>
bool AppendOne(std::string& out, const std::string& directive, T value)
{
    // Most conversions are a few characters: one pass into a local buffer.
    char text[64];
    const int needed = std::snprintf(text, sizeof text, directive.c_str(), value);
    if (needed < 0)
        return false;
    if (static_cast<std::size_t>(needed) < sizeof text) {
        out.append(text, static_cast<std::size_t>(needed));
        return true;
    }
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(needed) + 1);
    std::snprintf(&out[start], static_cast<std::size_t>(needed) + 1, directive.c_str(), value);
    out.resize(start + static_cast<std::size_t>(needed));
    return true;
}

// Reads flags, width, precision and length at format, which follows the '%'.
// Returns the position after the conversion letter, or null when the
// conversion is not one the library formats.
const char* ParseConversion(const char* format, va_list& args, Conversion& conversion)
{
    std::string& directive = conversion.directive;
    directive = "%";
    const char* p = format;
    for (; *p && std::strchr("-+ #0'", *p); ++p) {
        if (*p != '\'')
            directive += *p;
    }
    if (*p == '*') {
        directive += std::to_string(va_arg(args, int));
        ++p;
    } else {
        for (; *p >= '0' && *p <= '9'; ++p)
            directive += *p;
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            // A negative precision counts as none.
            const int precision = va_arg(args, int);
            if (precision >= 0)
                directive += "." + std::to_string(precision);
            ++p;
        } else {
            directive += '.';
            for (; *p >= '0' && *p <= '9'; ++p)
                directive += *p;
        }
    }
    struct Modifier {
        const char* text;
        Length length;
    };
    static const Modifier kModifiers[] = {
        {"hh", Length::kChar}, {"h", Length::kShort},  {"ll", Length::kLongLong},
        {"l", Length::kLong},  {"j", Length::kMax},    {"z", Length::kSize},
        {"t", Length::kPtrdiff}, {"L", Length::kLongDouble}};
    conversion.length = Length::kNone;
    for (const Modifier& modifier : kModifiers) {
        const std::size_t size = std::strlen(modifier.text);
        if (std::strncmp(p, modifier.text, size) == 0) {
            conversion.length = modifier.length;
            directive.append(p, size);
            p += size;
            break;
        }
    }
    if (!*p || !std::strchr("diouxXcspfFeEgGaA", *p))
        return nullptr;  // %n, unknown letters and a format cut short
    conversion.letter = *p;
    directive += *p;
    return p + 1;
}

bool AppendSigned(std::string& out, const Conversion& c, va_list& args)
{
    switch (c.length) {
    case Length::kLong: return AppendOne(out, c.directive, va_arg(args, long));
    case Length::kLongLong: return AppendOne(out, c.directive, va_arg(args, long long));
    case Length::kMax: return AppendOne(out, c.directive, va_arg(args, std::intmax_t));
    case Length::kSize:
    case Length::kPtrdiff: return AppendOne(out, c.directive, va_arg(args, std::ptrdiff_t));
    default: return AppendOne(out, c.directive, va_arg(args, int));
    }
}

bool AppendUnsigned(std::string& out, const Conversion& c, va_list& args)
{
    switch (c.length) {
    case Length::kLong: return AppendOne(out, c.directive, va_arg(args, unsigned long));
    case Length::kLongLong: return AppendOne(out, c.directive, va_arg(args, unsigned long long));
    case Length::kMax: return AppendOne(out, c.directive, va_arg(args, std::uintmax_t));
    case Length::kSize:
    case Length::kPtrdiff: return AppendOne(out, c.directive, va_arg(args, std::size_t));
    default: return AppendOne(out, c.directive, va_arg(args, unsigned int));
    }
}

// The conversion text at start was cut short of its field width: pads it as
// printf pads in the C locale (spaces on the right with '-', zeros after the
// sign and any "0x" of a finite number with '0', spaces on the left otherwise).
void PadToWidth(std::string& out, std::size_t start, const std::string& directive)
{
    const std::size_t flagsEnd = directive.find_first_not_of("-+ #0", 1);
    const std::string flags = directive.substr(1, flagsEnd - 1);
    const unsigned long width = std::strtoul(directive.c_str() + flagsEnd, nullptr, 10);
    const std::size_t length = out.size() - start;
    if (length >= width)
        return;
    const std::size_t missing = width - length;
    if (flags.find('-') != std::string::npos) {
        out.append(missing, ' ');
        return;
    }
    const bool finite = out.find_first_of("0123456789", start) != std::string::npos;
    if (flags.find('0') == std::string::npos || !finite) {
        out.insert(start, missing, ' ');
        return;
    }
    std::size_t digits = start;
    if (out[digits] == '+' || out[digits] == '-' || out[digits] == ' ')
        ++digits;
    if (out[digits] == '0' && digits + 1 < out.size() && (out[digits + 1] | 0x20) == 'x')
        digits += 2;
    out.insert(digits, missing, '0');
}

// What a floating conversion does with an argument that is not finite.
enum class NonFinite { kPrint, kRefuse };

// A floating conversion, with the locale's radix point turned back into '.'.
// A NaN or an infinity is printed as printf prints it, or refused.
bool AppendFloating(std::string& out, const Conversion& c, va_list& args, NonFinite nonFinite)
{
    const std::size_t start = out.size();
    bool ok;
    if (c.length == Length::kLongDouble) {
        const long double value = va_arg(args, long double);
        ok = (nonFinite == NonFinite::kPrint || std::isfinite(value)) && AppendOne(out, c.directive, value);
    } else {
        const double value = va_arg(args, double);
        ok = (nonFinite == NonFinite::kPrint || std::isfinite(value)) && AppendOne(out, c.directive, value);
    }
    if (!ok)
        return false;
    const char* radix = localeconv()->decimal_point;
    if (radix && *radix && std::strcmp(radix, ".") != 0) {
        const std::size_t at = out.find(radix, start);
        if (at != std::string::npos) {
            out.replace(at, std::strlen(radix), ".");
            // A radix point of several bytes (the Arabic one of ps_AF) that
            // glibc counted towards the width of a hexadecimal conversion
            // leaves the text short of its field once it is one byte.
            PadToWidth(out, start, c.directive);
        }
    }
    return true;
}

// wint_t as it travels through "...": a narrow one (Windows) arrives as int.
using PromotedWint = std::conditional_t<(sizeof(std::wint_t) < sizeof(int)), int, std::wint_t>;

bool AppendConversion(std::string& out, const Conversion& c, va_list& args, NonFinite nonFinite)
{
    switch (c.letter) {
    case 'd':
    case 'i': return AppendSigned(out, c, args);
    case 'o':
    case 'u':
    case 'x':
    case 'X': return AppendUnsigned(out, c, args);
    case 'c':
        return c.length == Length::kLong ? AppendOne(out, c.directive, va_arg(args, PromotedWint))
                                         : AppendOne(out, c.directive, va_arg(args, int));
    case 's':
        return c.length == Length::kLong ? AppendOne(out, c.directive, va_arg(args, const wchar_t*))
                                         : AppendOne(out, c.directive, va_arg(args, const char*));
    case 'p': return AppendOne(out, c.directive, va_arg(args, void*));
    default: return AppendFloating(out, c, args, nonFinite);
    }
}

// The whole text of format with its arguments, or false on an encoding error
// (or a number that is not finite, when those are refused).
bool FormatAll(std::string& out, const char* format, va_list& args, NonFinite nonFinite)
{
    if (!format)
        return false;
    Conversion conversion;
    for (const char* p = format; *p;) {
        const char* percent = std::strchr(p, '%');
        if (!percent) {
            out.append(p);
            break;
        }
        out.append(p, static_cast<std::size_t>(percent - p));
        if (percent[1] == '%') {
            out += '%';
            p = percent + 2;
            continue;
        }
        p = ParseConversion(percent + 1, args, conversion);
        if (!p || !AppendConversion(out, conversion, args, nonFinite))
            return false;
    }
    return true;
}

// A byte that the tester takes as the end of a message (a line feed) or that
// has no place in one.
bool HasControlCharacter(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

bool HasControlCharacter(const std::string& text) { return HasControlCharacter(text.data(), text.size()); }

// The text of a command line: numbers that are not finite are refused, and so
// is a line that a text argument has given a control character, which would
// end the message early at the tester or corrupt it.
bool FormatCommandLine(std::string& out, const char* format, va_list& args)
{
    std::string text;
    if (!FormatAll(text, format, args, NonFinite::kRefuse) || HasControlCharacter(text))
        return false;
    out += text;
    return true;
}

// What a text is for: a host's own string, or a line for the tester.
enum class Purpose { kText, kCommandLine };

// The text of a format without conversions, or of "%s" alone with its
// argument, needs no formatting pass: it is that text as it is. Null for any
// other format. Fixed lines and replies copied whole are all of this kind.
const char* PlainText(const char* format, va_list args)
{
    if (!format)
        return nullptr;
    if (std::strcmp(format, "%s") == 0) {
        va_list first;
        va_copy(first, args);
        const char* text = va_arg(first, const char*);
        va_end(first);
        return text;
    }
    return std::strchr(format, '%') ? nullptr : format;
}

// A format whose conversions are all integers, characters and texts prints
// the same in every locale: only the ' flag and the radix point of a floating
// conversion follow it. Such a format needs no walk conversion by conversion.
// %n and letters the library does not format are not of this kind.
bool LocaleFree(const char* format)
{
    // Flags (but '), width, precision and the length modifiers of integers.
    const auto isPart = [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == ' ' || c == '#' || c == '.' || c == '*' ||
               c == 'h' || c == 'l' || c == 'j' || c == 'z' || c == 't';
    };
    for (const char* p = std::strchr(format, '%'); p; p = std::strchr(p, '%')) {
        ++p;
        if (*p == '%') {
            ++p;
            continue;
        }
        while (isPart(*p))
            ++p;
        if (!*p || !std::strchr("diouxXcs", *p))
            return false;
        ++p;
    }
    return true;
}

// Copies text of the given length, with its NUL, into buffer when it fits;
// the length, or -1 when a command line carries a control character.
int Deliver(char* buffer, std::size_t size, const char* text, std::size_t length, Purpose purpose)
{
    if (length > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        (purpose == Purpose::kCommandLine && HasControlCharacter(text, length)))
        return -1;
    if (buffer && length < size)
        std::memmove(buffer, text, length + 1);  // a "%s" argument may be the buffer itself
    return static_cast<int>(length);
}

// The one formatter into a fixed buffer: the text is formatted once, and
// copied with its NUL only when all of it fits in size bytes, so a line is
// never sent cut short. The length of the full text, or -1 when it cannot be
// formatted (or, for a command line, is refused).
int VFormatInto(char* buffer, std::size_t size, const char* format, va_list args, Purpose purpose)
{
    if (const char* plain = PlainText(format, args))
        return Deliver(buffer, size, plain, std::strlen(plain), purpose);
    if (LocaleFree(format)) {
        // Command lines such as "CONF:MEAS:LEV:EXP %d": one pass of the C
        // library into a local buffer when the text fits there.
        char text[256];
        va_list once;
        va_copy(once, args);
        const int length = std::vsnprintf(text, sizeof text, format, once);
        va_end(once);
        if (length < 0)
            return -1;
        if (static_cast<std::size_t>(length) < sizeof text)
            return Deliver(buffer, size, text, static_cast<std::size_t>(length), purpose);
    }
    std::string text;
    va_list walk;
    va_copy(walk, args);
    const bool ok = purpose == Purpose::kCommandLine ? FormatCommandLine(text, format, walk)
                                                     : FormatAll(text, format, walk, NonFinite::kPrint);
    va_end(walk);
    if (!ok || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return -1;
    if (buffer && text.size() < size)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

}  // namespace

int VFormatC(char* buffer, std::size_t size, const char* format, va_list args)
{
    return VFormatInto(buffer, size, format, args, Purpose::kText);
}

bool VFormatLine(char* buffer, std::size_t size, const char* format, va_list args)
{
    // The tester refuses "nan" and "inf" and keeps its old setting, while the
    // caller would be told the line went out: such a line is never composed,
    // nor one that carries a control character.
    const int length = VFormatInto(buffer, size, format, args, Purpose::kCommandLine);
    return length >= 0 && static_cast<std::size_t>(length) < size;
}

bool FormatLine(char* buffer, std::size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool composed = VFormatLine(buffer, size, format, args);
    va_end(args);
    return composed;
}

bool AppendLine(std::string& line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool ok = FormatCommandLine(line, format, args);
    va_end(args);
    return ok;
}

namespace {

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A number too large or too small for a double: strtod's answer, the largest
// value or zero with the sign. The decimal exponent is estimated from the digits
// before the radix point (or the zeros after it) and the exponent part.
double OutOfRange(const char* first, const char* last, bool hex)
{
    long exponent = 0;
    const char* p = first;
    while (p < last && *p == '0')
        ++p;
    if (p < last && *p == '.') {
        for (++p; p < last && *p == '0'; ++p)
            --exponent;
    } else {
        for (; p < last && (hex ? IsHexDigit(*p) : (*p >= '0' && *p <= '9')); ++p)
            ++exponent;
    }
    const char marker = hex ? 'p' : 'e';
    for (; p < last; ++p) {
        if ((*p | 0x20) == marker) {
            // strtol saturates an exponent beyond long; the sum saturates too,
            // so that its sign still tells too large from too small.
            const long part = std::strtol(p + 1, nullptr, 10);
            if (part > 0 && exponent > LONG_MAX - part)
                exponent = LONG_MAX;
            else if (part < 0 && exponent < LONG_MIN - part)
                exponent = LONG_MIN;
            else
                exponent += part;
            break;
        }
    }
    return exponent > 0 ? HUGE_VAL : 0.0;
}

}  // namespace

double AtofC(const char* text)
{
    if (!text)
        return 0.0;
    const char* p = text;
    while (IsCSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p == '+' || *p == '-')
        return 0.0;  // from_chars would take a second sign
    const char* last = p + std::strlen(p);
    std::chars_format form = std::chars_format::general;
    const bool hex = p[0] == '0' && (p[1] | 0x20) == 'x' &&
                     (IsHexDigit(p[2]) || (p[2] == '.' && IsHexDigit(p[3])));
    if (hex) {
        form = std::chars_format::hex;
        p += 2;
    }
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(p, last, value, form);
    if (result.ec == std::errc::result_out_of_range)
        value = OutOfRange(p, result.ptr, hex);
    else if (result.ec != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

int AtoiC(const char* text)
{
    if (!text)
        return 0;
    // atoi's meaning without its undefined overflow: strtol, narrowed.
    const long value = std::strtol(text, nullptr, 10);
    if (value > 2147483647L)
        return 2147483647;
    if (value < -2147483647L - 1)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

}  // namespace talvane
