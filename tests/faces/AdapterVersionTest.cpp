// The one reading of a controller's "++ver" answer that the station probe and
// the LAN face share: what is an answer, what is not yet one, what never
// will be, and the family the line names.

#include <common/AdapterVersion.h>

#include <gtest/gtest.h>

#include <string>

namespace talvane_common {
namespace {

struct VersionCase {
    const char* name;
    std::string received;
    VersionState state;
    std::string line;  // Answered: the text
    ControllerFamily family;
};

const std::string kServe = "talvane serve GPIB-Ethernet adapter (Prologix-style), version 1.0.0.1";

std::string Text(std::size_t size) { return std::string(size, 'v'); }

TEST(AdapterVersion, OneLineOfPrintableTextIsTheAnswerAndNothingElseIs)
{
    const ControllerFamily other = ControllerFamily::Other;
    const ControllerFamily prologix = ControllerFamily::Prologix;
    const VersionCase cases[] = {
        {"talvane serve's line, CR LF", kServe + "\r\n", VersionState::Answered, kServe, prologix},
        {"a commercial adapter's line, LF", "Prologix GPIB-ETHERNET Controller version 01.06.06.00\n",
         VersionState::Answered, "Prologix GPIB-ETHERNET Controller version 01.06.06.00", prologix},
        {"a commercial USB controller's line", "Prologix GPIB-USB Controller version 6.101\r\n", VersionState::Answered,
         "Prologix GPIB-USB Controller version 6.101", prologix},
        {"an open-hardware board's line", "AR488 GPIB controller, ver. 0.51.18\r\n", VersionState::Answered,
         "AR488 GPIB controller, ver. 0.51.18", ControllerFamily::Ar488},
        {"a line no row names", "GPIB-USB bridge v2\r\n", VersionState::Answered, "GPIB-USB bridge v2", other},
        {"the family by the line's case too", "ar488 GPIB controller\n", VersionState::Answered,
         "ar488 GPIB controller", other},
        {"the family by the line's start only", "my Prologix GPIB\n", VersionState::Answered, "my Prologix GPIB", other},
        {"the family by its whole start", "Prologix v1\n", VersionState::Answered, "Prologix v1", other},
        {"spaces and punctuation are text", " v 1.0 ~!\n", VersionState::Answered, " v 1.0 ~!", other},
        {"199 bytes of text and LF: 200 in all", Text(199) + "\n", VersionState::Answered, Text(199), other},
        {"198 bytes of text and CR LF: 200 in all", Text(198) + "\r\n", VersionState::Answered, Text(198), other},
        {"nothing yet", "", VersionState::Partial, "", other},
        {"text, no end yet", "Prologix", VersionState::Partial, "", other},
        {"text and CR: the LF may follow", "Prologix\r", VersionState::Partial, "", other},
        {"199 bytes without an end: one more may end it", Text(199), VersionState::Partial, "", other},
        {"200 bytes without an end", Text(200), VersionState::NoAnswer, "", other},
        {"200 bytes of text and LF: 201 in all", Text(200) + "\n", VersionState::NoAnswer, "", other},
        {"199 bytes of text and CR LF: 201 in all", Text(199) + "\r\n", VersionState::NoAnswer, "", other},
        {"an endless stream's first chunk", Text(4096), VersionState::NoAnswer, "", other},
        {"a second line after the first", "Prologix\r\nPrologix\r\n", VersionState::NoAnswer, "", other},
        {"a byte after the line", "Prologix\nx", VersionState::NoAnswer, "", other},
        {"an empty line", "\n", VersionState::NoAnswer, "", other},
        {"an empty line, CR LF", "\r\n", VersionState::NoAnswer, "", other},
        {"a line of spaces", "   \r\n", VersionState::NoAnswer, "", other},
        {"a NUL", std::string("ver\0sion\n", 9), VersionState::NoAnswer, "", other},
        {"a NUL before any end", std::string("ver\0", 4), VersionState::NoAnswer, "", other},
        {"a tab", "ver\tsion\n", VersionState::NoAnswer, "", other},
        {"the byte below a space", "ver\x1fsion\n", VersionState::NoAnswer, "", other},
        {"DEL", "ver\x7fsion\n", VersionState::NoAnswer, "", other},
        {"a byte above 126", "ver\xc3\xa9sion\n", VersionState::NoAnswer, "", other},
        {"a CR inside the line", "ver\rsion\n", VersionState::NoAnswer, "", other},
        {"a CR not before the end", "ver\r\r\n", VersionState::NoAnswer, "", other},
        {"an RPC reply's binary header", std::string("\x80\x00\x00\x1c\x00\x00\x00\x01", 8), VersionState::NoAnswer,
         "", other},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const VersionAnswer answer = ParseVersionAnswer(c.received);
        EXPECT_EQ(answer.state, c.state);
        EXPECT_EQ(answer.line, c.line);
        EXPECT_EQ(answer.family, c.family);
        EXPECT_EQ(answer.why.empty(), c.state != VersionState::NoAnswer) << answer.why;
    }
}

TEST(AdapterVersion, EveryFamilyHasItsRowAndName)
{
    EXPECT_STREQ(ControllerOf(ControllerFamily::Prologix).name, "prologix");
    EXPECT_EQ(ControllerOf(ControllerFamily::Prologix).family, ControllerFamily::Prologix);
    EXPECT_STREQ(ControllerOf(ControllerFamily::Other).name, "other");
    EXPECT_STREQ(ControllerOf(ControllerFamily::Other).answerBegins, "");
}

// What a serial line to each family needs, as the face and talvane serve
// --pty read it; TALVANE_LAN_DIALECT names the modelled ones only.
TEST(AdapterVersion, EachFamilySaysWhatItsSerialLineNeeds)
{
    struct NeedsCase {
        ControllerFamily family;
        const char* name;
        const char* atOpen;
        long mostReadMs;
        bool resetsOnOpen;
        bool savesOnSaveCfg;
        bool modelled;
    };
    const NeedsCase cases[] = {
        {ControllerFamily::Prologix, "prologix", "++savecfg 0\n", 3000, false, false, true},
        {ControllerFamily::Ar488, "ar488", "", 32000, true, true, true},
        {ControllerFamily::Other, "other", "++savecfg 0\n", 3000, false, false, false},
    };
    for (const NeedsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ControllerRow& row = ControllerOf(c.family);
        EXPECT_STREQ(row.name, c.name);
        EXPECT_STREQ(row.atOpen, c.atOpen);
        EXPECT_EQ(row.mostReadMs, c.mostReadMs);
        EXPECT_EQ(row.resetsOnOpen, c.resetsOnOpen);
        EXPECT_EQ(row.savesOnSaveCfg, c.savesOnSaveCfg);
        EXPECT_EQ(row.modelled, c.modelled);
        // The model talvane serve plays answers as its family.
        if (c.modelled) {
            EXPECT_EQ(ParseVersionAnswer(std::string(row.model) + "\r\n").family, c.family);
        }
        EXPECT_EQ(ControllerNamed(c.name), c.modelled ? &row : nullptr);
    }
    EXPECT_EQ(ControllerNamed("auto"), nullptr);
    EXPECT_EQ(ControllerNamed("Prologix"), nullptr);
}

TEST(AdapterVersion, WhyNamesWhatIsWrong)
{
    EXPECT_EQ(ParseVersionAnswer(Text(300)).why, "more than 200 bytes without a line end");
    EXPECT_EQ(ParseVersionAnswer("a\nb").why, "more than one line");
    EXPECT_EQ(ParseVersionAnswer("\n").why, "an empty line");
    EXPECT_EQ(ParseVersionAnswer(std::string("\x80", 1)).why, "a byte that is not printable text (128)");
}

}  // namespace
}  // namespace talvane_common
