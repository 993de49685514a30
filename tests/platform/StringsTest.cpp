// CString and CStringArray keep the framework's meaning for what the library
// and its hosts use.

#include <talvane/Strings.h>

#include "HostLocale.h"
#include <src/platform/CLocale.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Strings, FindLeftMidFollowTheFrameworkRules)
{
    const CString text("12,,ab");
    EXPECT_EQ(text.Find(","), 2);
    EXPECT_EQ(text.Find(",", 3), 3);
    EXPECT_EQ(text.Find(";"), -1);
    EXPECT_EQ(text.Find(",", 7), -1);
    EXPECT_STREQ(text.Left(2), "12");
    EXPECT_STREQ(text.Left(-1), "");
    EXPECT_STREQ(text.Left(99), "12,,ab");
    EXPECT_STREQ(text.Mid(4), "ab");
    EXPECT_STREQ(text.Mid(6), "");
    EXPECT_STREQ(text.Mid(99), "");
    EXPECT_STREQ(text.Mid(-3, 2), "12");
    EXPECT_STREQ(text.Mid(1, 2), "2,");
}

TEST(Strings, FormatEmptyCompareAndCopy)
{
    CString text;
    EXPECT_TRUE(text.IsEmpty());
    text.Format("%s", "0.31,1.2");
    EXPECT_EQ(text.GetLength(), 8);
    CString copy = text;
    EXPECT_TRUE(copy == "0.31,1.2");
    text.Empty();
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(copy != text);
    copy = copy.Mid(2);  // assignment from a piece of itself
    EXPECT_STREQ(copy, "31,1.2");
}

// Text of lengths on both sides of what a string keeps without the heap, each
// through every way of making, copying, moving and joining strings.
TEST(Strings, EveryLengthSurvivesCopyMoveAndAssign)
{
    const int lengths[] = {0, 1, CString::kSmallLength - 1, CString::kSmallLength, CString::kSmallLength + 1,
                           2 * CString::kSmallLength, 400, 600};
    for (int length : lengths) {
        const std::string text(static_cast<size_t>(length), 'x');
        SCOPED_TRACE("length " + std::to_string(length));
        const CString original(text.c_str());
        EXPECT_EQ(original.GetLength(), length);
        EXPECT_EQ(std::string(original), text);

        CString copy(original);
        EXPECT_EQ(std::string(copy), text);
        CString moved(std::move(copy));
        EXPECT_EQ(std::string(moved), text);
        EXPECT_TRUE(copy.IsEmpty());  // a moved-from string is empty and usable
        copy = "again";
        EXPECT_STREQ(copy, "again");

        for (int other : lengths) {
            SCOPED_TRACE("over length " + std::to_string(other));
            const std::string before(static_cast<size_t>(other), 'o');
            CString assigned(before.c_str());
            assigned = original;
            EXPECT_EQ(std::string(assigned), text);
            CString moveAssigned(before.c_str());
            CString source(original);
            moveAssigned = std::move(source);
            EXPECT_EQ(std::string(moveAssigned), text);
            EXPECT_TRUE(source.IsEmpty());
            CString joined(before.c_str());
            joined += original;
            EXPECT_EQ(std::string(joined), before + text);
            EXPECT_EQ(std::string(CString(before.c_str()) + original), before + text);
        }

        CString self(original);
        CString& alias = self;  // assignment to itself keeps the text
        self = alias;
        EXPECT_EQ(std::string(self), text);
        self = std::move(alias);
        EXPECT_EQ(std::string(self), text);
        self += self;
        EXPECT_EQ(std::string(self), text + text);
        self = self.Mid(length);  // a piece of itself
        EXPECT_EQ(std::string(self), text);
        self.SetString(self.GetString() + (length > 0 ? 1 : 0), length > 0 ? length - 1 : 0);
        EXPECT_EQ(self.GetLength(), length > 0 ? length - 1 : 0);

        CString formatted;
        formatted.Format("%s", text.c_str());
        EXPECT_EQ(std::string(formatted), text);
        formatted.Format("%s%s", formatted.GetString(), "!");  // formatted from its own text
        EXPECT_EQ(std::string(formatted), text + "!");
        formatted.Format("%s", formatted.GetString() + 1);  // the plain copy, from its own text
        EXPECT_EQ(std::string(formatted), length > 0 ? text.substr(1) + "!" : std::string());
        EXPECT_EQ(std::string(CString(text.c_str(), length)), text);
        EXPECT_EQ(std::string(CString(text.c_str(), 0)), "");
    }
}

TEST(StringArray, GrowingMovesShortAndLongStringsIntact)
{
    CStringArray list;
    std::vector<std::string> expected;
    for (int i = 0; i < 100; ++i) {
        expected.push_back(std::string(static_cast<size_t>(i % 45), static_cast<char>('a' + i % 26)));
        list.Add(expected.back().c_str());
    }
    CStringArray copy(list);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(list[i]), expected[static_cast<size_t>(i)]);
        EXPECT_EQ(std::string(copy[i]), expected[static_cast<size_t>(i)]);
    }
}

TEST(StringArray, SetAtGrowFillsTheGapAndAddAppends)
{
    CStringArray list;
    list.SetAtGrow(2, "c");
    ASSERT_EQ(list.GetSize(), 3);
    EXPECT_STREQ(list[0], "");
    EXPECT_STREQ(list.GetAt(2), "c");
    EXPECT_EQ(list.Add("d"), 3);
    list.SetSize(1);
    EXPECT_EQ(list.GetSize(), 1);
    CStringArray copy(list);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(copy.GetSize(), 1);
    EXPECT_STREQ(copy.GetAt(5), "");  // outside the array: empty, never a stray read
}

// A host that selected a locale with a decimal comma still gets C numbers.
TEST(Numbers, FormatAndParseIgnoreTheHostLocale)
{
    const talvane_test::DecimalCommaLocale locale;
    if (!locale.Selected())
        return talvane_test::LocaleMissing("locale with a decimal comma");
    char line[32];
    ASSERT_TRUE(talvane::FormatLine(line, sizeof line, "RFG:FREQ %.2f", 942400024.4140625));
    EXPECT_STREQ(line, "RFG:FREQ 942400024.41");
    CString text;
    text.Format("%.2f", -1.5);
    EXPECT_STREQ(text, "-1.50");
    EXPECT_DOUBLE_EQ(talvane::AtofC(" 1.5,2"), 1.5);
}

// Windows code pages have no decimal point of more than one byte.
#ifndef _WIN32
// A decimal point of two bytes, put back to the one byte of '.', leaves every
// conversion at its field width, padded as in the C locale.
TEST(Numbers, TwoByteRadixPointKeepsEachFieldWidth)
{
    const talvane_test::ArabicRadixLocale locale;
    if (!locale.Selected())
        return talvane_test::LocaleMissing("locale with a decimal point of two bytes (ps_AF.UTF-8)");
    struct Case {
        const char* format;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {"[%12a]", 1.5, "[    0x1.8p+0]"},   {"[%-12a]", 1.5, "[0x1.8p+0    ]"},
        {"[%012a]", -1.5, "[-0x0001.8p+0]"}, {"[%+14.3A]", 0.5, "[   +0X1.000P-1]"},
        {"[%10.2f]", -1.5, "[     -1.50]"},  {"[%010.2f]", 2.25, "[0000002.25]"},
        {"[%10.1e]", 2.5, "[   2.5e+00]"},   {"[%#8.0g]", 3.0, "[      3.]"},
        {"[%012a]", HUGE_VAL, "[         inf]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        CString text;
        text.Format(c.format, c.value);
        EXPECT_STREQ(text, c.expected);
    }
}
#endif

TEST(Numbers, FormatLineRefusesWhatDoesNotFitAndLeavesTheBuffer)
{
    char line[8] = "before";
    EXPECT_FALSE(talvane::FormatLine(line, sizeof line, "%s", "12345678"));
    EXPECT_STREQ(line, "before");
    EXPECT_TRUE(talvane::FormatLine(line, sizeof line, "%s", "1234567"));
    EXPECT_STREQ(line, "1234567");
}

// A line without conversions, or "%s" alone, is taken as it is, with the same
// checks as any formatted line: it must fit, and carry no control character.
TEST(Numbers, PlainLinesAreCheckedAsFormattedOnes)
{
    struct Case {
        const char* format;
        const char* argument;
        bool composed;
        const char* line;
    };
    const Case cases[] = {
        {"*IDN?", nullptr, true, "*IDN?"},          {"%s", ":CALC:MAV?", true, ":CALC:MAV?"},
        {"*IDN?\n", nullptr, false, "before"},      {"%s", "A\tB", false, "before"},
        {"%s", "12345678901", false, "before"},     {"12345678901", nullptr, false, "before"},
        {"%s", "", true, ""},                       {"100%%", nullptr, true, "100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + (c.argument ? c.argument : ""));
        char line[11] = "before";
        const bool composed = c.argument ? talvane::FormatLine(line, sizeof line, c.format, c.argument)
                                         : talvane::FormatLine(line, sizeof line, c.format, 0);
        EXPECT_EQ(composed, c.composed);
        EXPECT_STREQ(line, c.line);
    }
    char line[16] = "..ABC";
    EXPECT_TRUE(talvane::FormatLine(line, sizeof line, "%s", line + 2));  // from its own buffer
    EXPECT_STREQ(line, "ABC");
}

// Lines whose conversions are integers and texts come out the same under a
// host's locale with a decimal comma and a thousands separator, a line longer
// than any local buffer is whole, and a control character from a text is
// refused as in every line.
TEST(Numbers, IntegerLinesIgnoreTheHostLocale)
{
    const talvane_test::DecimalCommaLocale locale;
    if (!locale.Selected())
        return talvane_test::LocaleMissing("locale with a decimal comma");
    const std::string text300(300, 'A');
    struct Case {
        std::string expected;  // empty: refused
        bool (*format)(char* line, std::size_t size, const std::string& text);
    };
    const Case cases[] = {
        {"CONF:MEAS:LEV:EXP 10",
         [](char* l, std::size_t n, const std::string&) { return talvane::FormatLine(l, n, "CONF:MEAS:LEV:EXP %d", 10); }},
        {"[ -42|7   |ff|4294967295]",
         [](char* l, std::size_t n, const std::string&) {
             return talvane::FormatLine(l, n, "[%4d|%-4u|%x|%lu]", -42, 7u, 255u, 4294967295ul);
         }},
        {"CONF:SLOT \"A\" 3",
         [](char* l, std::size_t n, const std::string&) { return talvane::FormatLine(l, n, "CONF:SLOT \"%s\" %d", "A", 3); }},
        {text300 + " 5",
         [](char* l, std::size_t n, const std::string& t) { return talvane::FormatLine(l, n, "%s %d", t.c_str(), 5); }},
        {"", [](char* l, std::size_t n, const std::string&) { return talvane::FormatLine(l, n, "%d %s", 1, "A\nB"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.substr(0, 40));
        char line[512] = "before";
        EXPECT_EQ(c.format(line, sizeof line, text300), !c.expected.empty());
        EXPECT_EQ(std::string(line), c.expected.empty() ? "before" : c.expected);
    }
}

TEST(Numbers, AtofAndAtoiAreLenient)
{
    EXPECT_DOUBLE_EQ(talvane::AtofC("  -12.5dBm"), -12.5);
    EXPECT_DOUBLE_EQ(talvane::AtofC("CONF:MEAS"), 0.0);
    EXPECT_EQ(talvane::AtoiC(" 42,3"), 42);
    EXPECT_EQ(talvane::AtoiC(""), 0);
    EXPECT_EQ(talvane::AtoiC("99999999999"), 2147483647);
}

}  // namespace
