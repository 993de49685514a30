// The program's JSON of outside text: every byte that is not valid UTF-8 is
// written as \xHH, valid text is left as it is, and the JSON is always written.

#include <cli/JsonText.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonText, BytesThatAreNotUtf8AreWrittenAsTheirHexValue)
{
    const struct {
        std::string text;
        std::string escaped;
    } kCases[] = {
        {"0,\"No error\"", "0,\"No error\""},
        {"BAD\xC3", "BAD\\xC3"},                        // a lead byte with nothing after it
        {"\xFF\xFE", "\\xFF\\xFE"},                     // bytes UTF-8 never holds
        {"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},           // the euro sign, whole
        {"\xE2\x82", "\\xE2\\x82"},                     // the euro sign cut short
        {"\xC0\xAF", "\\xC0\\xAF"},                     // an overlong '/'
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},            // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},   // above U+10FFFF
        {"\xF0\x9F\x93\xB1", "\xF0\x9F\x93\xB1"},       // a four-byte sign, whole
        {"\x80" "A", "\\x80A"},                         // a continuation byte alone
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(talvane_cli::Utf8Escaped(c.text), c.escaped);
    }
}

TEST(JsonText, EveryStringAndKeyIsEscapedAndTheRestKept)
{
    const nlohmann::json value = {{"reply", "A\xFF"}, {"list", {"\xC3", 1.5, nullptr}}, {"k\xFE", true}};
    EXPECT_EQ(talvane_cli::JsonText(value), R"({"k\\xFE":true,"list":["\\xC3",1.5,null],"reply":"A\\xFF"})");
}

}  // namespace
