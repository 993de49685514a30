// CString and CStringArray keep the framework's meaning for what the library
// and its hosts use.

#include <talvane/Strings.h>

#include "HostLocale.h"
#include "platform/CLocale.h"

#include <gtest/gtest.h>

#include <cmath>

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

TEST(Numbers, AtofAndAtoiAreLenient)
{
    EXPECT_DOUBLE_EQ(talvane::AtofC("  -12.5dBm"), -12.5);
    EXPECT_DOUBLE_EQ(talvane::AtofC("CONF:MEAS"), 0.0);
    EXPECT_EQ(talvane::AtoiC(" 42,3"), 42);
    EXPECT_EQ(talvane::AtoiC(""), 0);
    EXPECT_EQ(talvane::AtoiC("99999999999"), 2147483647);
}

}  // namespace
