// The numbers in command lines and replies are the same bytes on a Windows
// station as on Linux: every conversion is formatted and rounded as glibc does
// in the C locale, whatever locale the host selected, and replies are read the
// same lenient way. Runs on both platforms; under wine the decimal-comma locale
// German_Germany.1252 is always there.

#include <talvane/Strings.h>

#include "HostLocale.h"
#include <src/platform/CLocale.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

namespace {

std::string Line(const char* format, double value)
{
    char line[128];
    EXPECT_TRUE(talvane::FormatLine(line, sizeof line, format, value));
    return line;
}

struct FloatingCase {
    const char* format;
    double value;
    const char* expected;
};

// Exact ties round to even, as glibc does on the exact binary value.
const FloatingCase kFloatingCases[] = {
    {"%.2f", 942400024.4140625, "942400024.41"},
    {"%.2f", 1747.5, "1747.50"},
    {"%.2f", 0.125, "0.12"},
    {"%.2f", 0.375, "0.38"},
    {"%.2f", 2.675, "2.67"},
    {"%.2f", -1.5, "-1.50"},
    {"%.2f", 1e20, "100000000000000000000.00"},
    {"%.1f", 0.25, "0.2"},
    {"%+.1f", 0.05, "+0.1"},
    {"%8.3f", -3.14159, "  -3.142"},
    {"%-7.1f|", 2.0, "2.0    |"},
    {"%e", 12345.678, "1.234568e+04"},
    {"%g", 0.0001, "0.0001"},
    {"%g", 1e-5, "1e-05"},
    {"%.0f", 2.5, "2"},
    {"%f", 0.0, "0.000000"},
};

void ExpectFloatingCases()
{
    for (const FloatingCase& c : kFloatingCases) {
        SCOPED_TRACE(std::string(c.format) + " of " + std::to_string(c.value));
        EXPECT_EQ(Line(c.format, c.value), c.expected);
    }
}

TEST(NumbersOnEveryPlatform, FloatingConversionsRoundAsGlibcInTheCLocale)
{
    ExpectFloatingCases();
}

TEST(NumbersOnEveryPlatform, DecimalCommaLocaleChangesNoByteOfALine)
{
    const talvane_test::DecimalCommaLocale locale;
    if (!locale.Selected())
        return talvane_test::LocaleMissing("locale with a decimal comma");
    char raw[16];
    std::snprintf(raw, sizeof raw, "%.2f", 7.25);
    ASSERT_STREQ(raw, "7,25");  // the C library's own conversions now write the comma
    ExpectFloatingCases();
    char line[64];
    // Only the radix point of a number is the locale's: a text argument keeps its comma.
    ASSERT_TRUE(talvane::FormatLine(line, sizeof line, "%s;%.2f;%d", "1,5", 7.25, 3));
    EXPECT_STREQ(line, "1,5;7.25;3");
    CString text;
    text.Format("%.2f,%s", -0.5, "x,y");
    EXPECT_STREQ(text, "-0.50,x,y");
    EXPECT_DOUBLE_EQ(talvane::AtofC(" 1.5,2"), 1.5);
}

TEST(NumbersOnEveryPlatform, IntegerTextAndWidthConversions)
{
    char line[128];
    ASSERT_TRUE(talvane::FormatLine(line, sizeof line, ":MEAS:ARR:RFTX:ALL? %d", 10));
    EXPECT_STREQ(line, ":MEAS:ARR:RFTX:ALL? 10");
    ASSERT_TRUE(talvane::FormatLine(line, sizeof line, "%lu %ld %lld %u", 4000000000UL, -7L, -9000000000LL, 3u));
    EXPECT_STREQ(line, "4000000000 -7 -9000000000 3");
    ASSERT_TRUE(talvane::FormatLine(line, sizeof line, "%zu %x %X %#o %05d", std::size_t{42}, 255, 255, 8, -12));
    EXPECT_STREQ(line, "42 ff FF 010 -0012");
    ASSERT_TRUE(talvane::FormatLine(line, sizeof line, "[%*d][%-*d][%.*f][%.*f]", 4, 7, 3, 1, 1, 2.25, -1, 0.5));
    EXPECT_STREQ(line, "[   7][1  ][2.2][0.500000]");
    ASSERT_TRUE(talvane::FormatLine(line, sizeof line, "%c%s%% %.3s|%5s", 'A', "BC", "DEFG", "H"));
    EXPECT_STREQ(line, "ABC% DEF|    H");
    ASSERT_TRUE(talvane::FormatLine(line, sizeof line, "%hd %hhu", 70000, 300));
    EXPECT_STREQ(line, "4464 44");
}

TEST(NumbersOnEveryPlatform, FormattingWritesALineOnlyWhenAllOfItFits)
{
    CString text;
    text.Format("%s=%.2f", "RFG:LEV", -102.5);
    EXPECT_STREQ(text, "RFG:LEV=-102.50");
    char line[6] = "xxxxx";
    EXPECT_FALSE(talvane::FormatLine(line, sizeof line, "%d", 123456));
    EXPECT_STREQ(line, "xxxxx");
    EXPECT_TRUE(talvane::FormatLine(line, sizeof line, "%d", 12345));
    EXPECT_STREQ(line, "12345");
    // %n writes into the caller's memory: never formatted.
    int written = 0;
    EXPECT_FALSE(talvane::FormatLine(line, sizeof line, "ab%n", &written));
    EXPECT_EQ(written, 0);
    EXPECT_STREQ(line, "12345");
}

struct ParseCase {
    const char* text;
    double expected;
};

TEST(NumbersOnEveryPlatform, AtofIsStrtodInTheCLocale)
{
    const ParseCase cases[] = {
        {" 1.5,2", 1.5},     {"  -12.5dBm", -12.5}, {"+3", 3.0},        {"+-3", 0.0},
        {"-+3", 0.0},        {"\t\n7", 7.0},        {".5", 0.5},        {"5.", 5.0},
        {"1.5e", 1.5},       {"1e+", 1.0},          {"2E3,", 2000.0},   {"0x1A", 26.0},
        {"0x", 0.0},         {"-0x.8p1", -1.0},     {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL},
        {"1e-400", 0.0},     {"0.000e999", 0.0},    {"", 0.0},          {"   ", 0.0},
        {"CONF:MEAS", 0.0},  {"-", 0.0},            {".", 0.0},         {"942400024.4140625", 942400024.4140625},
        // Exponents beyond the range of long: still the largest value or zero.
        {"9.91E46666666666666666666674", HUGE_VAL}, {"-1E99999999999999999999", -HUGE_VAL},
        {"0.001E-99999999999999999999", 0.0},       {"12E-99999999999999999999", 0.0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(talvane::AtofC(c.text), c.expected);
    }
    EXPECT_TRUE(std::isinf(talvane::AtofC("inf")));
    EXPECT_TRUE(std::isnan(talvane::AtofC(" nan")));
    EXPECT_EQ(talvane::AtofC(nullptr), 0.0);
}

}  // namespace
