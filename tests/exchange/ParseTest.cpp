// Splitting replies into fields: StringToken's rules as one table of cases,
// and GetVal's fixed rows.

#include <src/parse/StringToken.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Pieces(const CStringArray& list)
{
    std::vector<std::string> pieces;
    for (int i = 0; i < list.GetSize(); ++i)
        pieces.push_back(list[i].GetString());
    return pieces;
}

TEST(StringToken, SplitsAsTheTableSays)
{
    struct Case {
        const char* source;
        const char* delimiter;
        int keepEmpty;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"1.5,-2.25,30", ",", 1, {"1.5", "-2.25", "30"}},
        {"a,,b", ",", 1, {"a", "", "b"}},
        {"a,,b", ",", 0, {"a", "b"}},
        {",a", ",", 1, {"", "a"}},
        {",a", ",", 0, {"a"}},
        {"a,", ",", 1, {"a"}},
        {"a,", ",", 0, {"a"}},
        {",", ",", 1, {""}},
        {",", ",", 0, {}},
        {"", ",", 1, {}},
        {"no delimiter", ",", 1, {"no delimiter"}},
        {"x,y", "", 1, {"x", "y"}},
        {"a;,b;c", ";,", 1, {"a", "b;c"}},
        {"a;", ";,", 1, {"a;"}},
        {" 1 , 2 \r\n", ",", 1, {" 1 ", " 2 \r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("source \"") + c.source + "\" delimiter \"" + c.delimiter + "\" keep " +
                     std::to_string(c.keepEmpty));
        CStringArray list;
        talvane::StringToken(c.source, c.delimiter, list, c.keepEmpty);
        EXPECT_EQ(Pieces(list), c.pieces);
    }
}

TEST(StringToken, AppendsAfterWhatTheListHolds)
{
    CStringArray list;
    list.Add("old0");
    list.Add("old1");
    talvane::StringToken("n0,n1", ",", list, 1);
    EXPECT_EQ(Pieces(list), (std::vector<std::string>{"old0", "old1", "n0", "n1"}));
}

TEST(StringToken, ManyFieldsKeepTheirPlaces)
{
    std::string reply;
    for (int i = 0; i < 5000; ++i)
        reply += std::to_string(i) + ",";
    CStringArray list;
    talvane::StringToken(reply.c_str(), ",", list, 1);
    ASSERT_EQ(list.GetSize(), 5000);
    EXPECT_STREQ(list[4999], "4999");
}

// The one-character delimiter has a search of its own; a two-character one
// standing where each comma stood must cut the same pieces.
TEST(StringToken, OneAndTwoCharacterDelimitersCutTheSamePieces)
{
    const char* const sources[] = {"1.5,-2.25,30", "a,,b", ",a", "a,", ",", ",,", "", "x", ",,a,,,b,",
                                   "-1.2346E+01,-1.2346E+01,12345678901234567890123,"};
    for (const char* source : sources) {
        std::string doubled;
        for (const char* c = source; *c; ++c)
            doubled += *c == ',' ? std::string("<>") : std::string(1, *c);
        for (int keepEmpty : {0, 1}) {
            SCOPED_TRACE(std::string("source \"") + source + "\" keep " + std::to_string(keepEmpty));
            CStringArray single;
            CStringArray pair;
            talvane::StringToken(source, ",", single, keepEmpty);
            talvane::StringToken(doubled.c_str(), "<>", pair, keepEmpty);
            EXPECT_EQ(Pieces(single), Pieces(pair));
        }
    }
}

// Pieces of every length around the size that a string keeps without the heap.
TEST(StringToken, PiecesOfEveryLengthComeOutWhole)
{
    std::string reply;
    std::vector<std::string> expected;
    for (int length = 0; length <= 2 * CString::kSmallLength + 2; ++length) {
        expected.push_back(std::string(static_cast<size_t>(length), static_cast<char>('a' + length % 26)));
        reply += expected.back() + ",";
    }
    CStringArray list;
    talvane::StringToken(reply.c_str(), ",", list, 1);
    EXPECT_EQ(Pieces(list), expected);
}

// The library's own calling pattern without the copy into a CString: a reply
// split at commas, empty fields kept, the list emptied first.
TEST(SplitReply, GivesWhatStringTokenGivesForTheCopiedReply)
{
    const std::string many = std::string(600, '7') + "," + std::string(3000, ',') + "-1.2346E+01\n";
    for (const char* reply : {"1.5,-2.25,30\n", ",,a,,", "", ",", "no comma", many.c_str()}) {
        SCOPED_TRACE(std::string(reply).substr(0, 40));
        CStringArray expected;
        talvane::StringToken(CString(reply), CString(","), expected, 1);
        CStringArray list;
        list.Add("stale");
        talvane::SplitReply(reply, list);
        EXPECT_EQ(Pieces(list), Pieces(expected));
    }
}

// Replies longer than the splitter's first look at them: the fields after it
// may be far shorter or far longer than the ones before, and each still comes
// out whole and in its place, after what the list held.
TEST(StringToken, LongRepliesWhoseFieldsChangeLengthKeepEveryField)
{
    struct Case {
        const char* name;
        int firstCount;
        int firstLength;
        int restCount;
        int restLength;
    };
    const Case cases[] = {
        {"long fields, then many short ones", 300, 30, 3000, 1},
        {"short fields, then a few long ones", 300, 1, 5, 500},
        {"short fields, then empty ones", 300, 2, 700, 0},
        {"exactly one batch and one more", 256, 11, 1, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> expected = {"held"};
        std::string reply;
        for (int i = 0; i < c.firstCount + c.restCount; ++i) {
            const int length = i < c.firstCount ? c.firstLength : c.restLength;
            expected.push_back(std::string(static_cast<size_t>(length), static_cast<char>('a' + i % 26)));
            reply += expected.back() + ",";
        }
        CStringArray list;
        list.Add("held");
        talvane::StringToken(reply.c_str(), ",", list, 1);
        EXPECT_EQ(Pieces(list), expected);
        if (c.restLength == 0) {
            CStringArray dropped;
            talvane::StringToken(reply.c_str(), ",", dropped, 0);
            EXPECT_EQ(dropped.GetSize(), c.firstCount);
        }
    }
}

// As with CString::Find, a delimiter is looked for up to the first NUL only;
// what follows is part of the last piece.
TEST(StringToken, TextAfterANulIsNotSearched)
{
    CString source;
    source.Format("a,b%c,c", 0);  // 6 characters, the NUL among them
    ASSERT_EQ(source.GetLength(), 6);
    struct Case {
        const char* delimiter;
        std::vector<int> lengths;
    };
    const Case cases[] = {{",", {1, 4}}, {",c", {6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delimiter);
        CStringArray list;
        talvane::StringToken(source, c.delimiter, list, 1);
        std::vector<int> lengths;
        for (int i = 0; i < list.GetSize(); ++i)
            lengths.push_back(list[i].GetLength());
        EXPECT_EQ(lengths, c.lengths);
    }
}

TEST(GetVal, OneRowPerFieldWithEmptyRowsKept)
{
    char rows[4][20];
    std::memset(rows, '#', sizeof rows);
    talvane::GetVal("-1.5,,3\r\n", rows);
    EXPECT_STREQ(rows[0], "-1.5");
    EXPECT_STREQ(rows[1], "");
    EXPECT_STREQ(rows[2], "3\r\n");
    EXPECT_EQ(rows[3][0], '#');  // untouched: only commas + 1 rows are written
}

TEST(GetVal, EmptyTextGivesOneEmptyRowAndLongFieldsAreCut)
{
    char rows[2][20];
    talvane::GetVal("", rows);
    EXPECT_STREQ(rows[0], "");
    const std::string nineteen(19, '9');
    talvane::GetVal((nineteen + "," + std::string(30, 'x')).c_str(), rows);
    EXPECT_EQ(std::string(rows[0]), nineteen);
    EXPECT_EQ(std::string(rows[1]), std::string(19, 'x'));
}

}  // namespace
