// Text arguments at the edges: 64 KiB, empty, and texts with control
// characters, for every member that takes a string. The pass-throughs send
// the caller's line as it is, which is their job; a member that puts the text
// into a line of its own refuses a line that would not fit or that a control
// character would cut short at the tester (a line feed ends a message);
// members that only look into the text, or ignore it, send their fixed lines
// or nothing.

#include "EdgeTest.h"

#include <functional>
#include <string>
#include <vector>

using edge_test::FirstMalformed;
using edge_test::Surfaces;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

enum Kind { kLong, kEmpty, kControl };

struct TextCase {
    const char* name;
    std::string text;
    Kind kind;
};

std::vector<TextCase> Texts()
{
    return {
        {"64 KiB", "2" + std::string(65535, 'x'), kLong},
        {"empty", "", kEmpty},
        {"line feed inside", "2\n*RST", kControl},
        {"carriage return at the end", "2\r", kControl},
        {"other control bytes", std::string("2\x01\x7f", 3), kControl},
        {"DEL alone", "2\x7f", kControl},
    };
}

struct TextMember {
    const char* name;
    std::function<int(Surfaces&, const std::string&)> call;
    // The result and the lines the tester receives, by kind of text.
    std::function<int(Kind)> expected;
    std::function<std::vector<std::string>(const std::string&, Kind)> lines;
    unsigned int failCode = 0;
    bool passThrough = false;  // sends the caller's line as it is
};

std::function<int(Kind)> Always(int result)
{
    return [result](Kind) { return result; };
}

std::function<std::vector<std::string>(const std::string&, Kind)> Lines(std::vector<std::string> lines)
{
    return [lines](const std::string&, Kind) { return lines; };
}

const auto kNothing = Lines({});
const auto kTheText = [](const std::string& text, Kind) { return std::vector<std::string>{text}; };

std::vector<TextMember> Members()
{
    const std::vector<std::string> band1800 = {"CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPR:TYPE GSM9001800",
                                               "CONF:CSYS?"};
    return {
        {"GpibWrite", [](Surfaces&, const std::string& t) { return GpibWrite(t.c_str()) ? 1 : 0; }, Always(1), kTheText,
         0, true},
        {"CTalvaneTool::SysWrite", [](Surfaces& s, const std::string& t) { return s.tool.SysWrite(t.c_str()) ? 1 : 0; },
         Always(1), kTheText, 0, true},
        {"SET_GpibWrite", [](Surfaces& s, const std::string& t) { return s.tool.SET_GpibWrite(t.c_str()) ? 1 : 0; },
         Always(1), kTheText, 0, true},
        // The slot text goes into the line; the slot count is its leading number.
        {"Func_MslCfg",
         [](Surfaces& s, const std::string& t) {
             s.driver.m_nMultiSlot = 7;
             const int result = s.driver.Func_MslCfg(CString(t.c_str()));
             return result == 1 ? (s.driver.m_nMultiSlot == 0 ? 1 : -1) : (s.driver.m_nMultiSlot == 7 ? 0 : -1);
         },
         [](Kind k) { return k == kEmpty ? 1 : 0; },
         [](const std::string&, Kind k) {
             return k == kEmpty ? std::vector<std::string>{":CONF:EGPR:BS:MSL "} : std::vector<std::string>{};
         }},
        // Anything but exactly "PCS" selects GSM9001800.
        {"Func_Ptband",
         [](Surfaces& s, const std::string& t) {
             s.driver.m_eSystType = SYST_GSM_9001800;
             return s.driver.Func_Ptband(CString(t.c_str()));
         },
         Always(1), Lines(band1800)},
        {"Func_CellBand",
         [](Surfaces& s, const std::string& t) {
             s.driver.m_eSystType = SYST_GSM_9001800;
             return s.driver.Func_CellBand(CString(t.c_str()));
         },
         Always(1), Lines(band1800)},
        // To the band it is on already: the channel and level lines only.
        {"Func_HO",
         [](Surfaces& s, const std::string& t) {
             s.driver.m_eSystType = SYST_EGPRS_9001800;
             return s.driver.Func_HO(CString(t.c_str()), 62, 5);
         },
         Always(1), Lines({":CONFIGURE:EGPR:BS:PDTCH:ARFC 62", "CONF:EGPR:MSTA:PLEV 5"})},
        {"Func_CkDone", [](Surfaces& s, const std::string& t) { return s.driver.Func_CkDone(t.c_str()); }, Always(1),
         kNothing},
        // A pattern the tool does not know counts no uplink slot.
        {"EGPRS_PdtchMSlotConfig",
         [](Surfaces& s, const std::string& t) {
             return s.tool.EGPRS_PdtchMSlotConfig(CString(t.c_str())) && s.tool.m_nMSlotConfig == 0 ? 1 : 0;
         },
         Always(1), Lines({":CONF:EGPR:BS:MSL 0"})},
        {"EGPRS_ModManualBurst",
         [](Surfaces& s, const std::string& t) { return s.tool.EGPRS_ModManualBurst(CString(t.c_str())) ? 1 : 0; },
         Always(1), kNothing},
        {"EGPRS_PdtchMcs", [](Surfaces& s, const std::string& t) { return s.tool.EGPRS_PdtchMcs(CString(t.c_str())) ? 1 : 0; },
         Always(1), kNothing},
        {"InitDoneMeas", [](Surfaces& s, const std::string& t) { return s.tool.InitDoneMeas(t.c_str()) ? 1 : 0; },
         Always(1), kNothing},
        {"EGPRS_SetEtxpCont",
         [](Surfaces& s, const std::string& t) { return s.tool.EGPRS_SetEtxpCont(CString(t.c_str())) ? 1 : 0; },
         Always(0), kNothing, 241},
        {"EGPRS_SetEtxpCountState",
         [](Surfaces& s, const std::string& t) { return s.tool.EGPRS_SetEtxpCountState(CString(t.c_str())) ? 1 : 0; },
         Always(0), kNothing, 241},
        {"EGPRS_SetEtxpTrigDelay",
         [](Surfaces& s, const std::string& t) { return s.tool.EGPRS_SetEtxpTrigDelay(CString(t.c_str())) ? 1 : 0; },
         Always(0), kNothing, 241},
    };
}

TEST_F(Surfaces, TextsAtTheEdgesGiveTheDocumentedResultAndLines)
{
    for (const TextMember& member : Members()) {
        for (const TextCase& text : Texts()) {
            SCOPED_TRACE(std::string(member.name) + " with " + text.name);
            Begin();
            EXPECT_EQ(member.call(*this, text.text), member.expected(text.kind));
            EXPECT_EQ(Received(), member.lines(text.text, text.kind));
            EXPECT_EQ(tool.m_uiGpibFailCode, member.failCode);
            if (!member.passThrough) {
                EXPECT_EQ(FirstMalformed(Received()), "");
            }
        }
    }
}

// The reply splitters take any text: every piece before and between commas
// comes back,
// and the field splitter fills one row per field, each cut to 19 characters.
TEST_F(Surfaces, SplittersTakeTextsAtTheEdges)
{
    for (const TextCase& text : Texts()) {
        SCOPED_TRACE(text.name);
        const std::string source = text.text + "," + text.text;
        for (bool viaTool : {false, true}) {
            CStringArray pieces;
            if (viaTool)
                tool.StringToken(CString(source.c_str()), CString(","), pieces, 1);
            else
                driver.StringToken(CString(source.c_str()), CString(","), pieces, 1);
            // An empty last piece is never appended.
            ASSERT_EQ(pieces.GetSize(), text.kind == kEmpty ? 1 : 2);
            for (int i = 0; i < pieces.GetSize(); ++i)
                EXPECT_EQ(std::string(pieces[i]), text.text);
        }
        char rows[3][20];
        std::memset(rows, '#', sizeof rows);
        driver.GetVal(source.c_str(), rows);
        const std::string cut = text.text.substr(0, 19);
        EXPECT_STREQ(rows[0], cut.c_str());
        EXPECT_STREQ(rows[1], cut.c_str());
        EXPECT_EQ(std::string(rows[2], 20), std::string(20, '#'));  // no third field
    }
    EXPECT_THAT(Transcript(), IsEmpty());
}

// The delimiter is a text argument too: empty means ",", a long one is matched
// only whole, a control character splits like any other.
TEST_F(Surfaces, SplitterDelimitersAtTheEdges)
{
    struct Case {
        const char* name;
        std::string delimiter;
        std::string source;
        std::vector<std::string> pieces;
    };
    const std::string wide(65536, ';');
    const Case cases[] = {
        {"empty", "", "1,2", {"1", "2"}},
        {"64 KiB, longer than the source", wide, "1;2", {"1;2"}},
        {"64 KiB, found whole", wide, "1" + wide + "2", {"1", "2"}},
        {"line feed", "\n", "1\n2\n", {"1", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStringArray pieces;
        driver.StringToken(CString(c.source.c_str()), CString(c.delimiter.c_str()), pieces, 1);
        std::vector<std::string> got;
        for (int i = 0; i < pieces.GetSize(); ++i)
            got.emplace_back(pieces[i]);
        EXPECT_EQ(got, c.pieces);
    }
}

}  // namespace

namespace {

// A C host may pass no line at all: the pass-throughs fail and send nothing,
// and the link stays on line for the next write.
TEST_F(Surfaces, NullLineSendsNothingAndFails)
{
    EXPECT_FALSE(GpibWrite(nullptr));
    EXPECT_FALSE(tool.SysWrite(nullptr));
    EXPECT_FALSE(tool.SET_GpibWrite(nullptr));
    EXPECT_THAT(Transcript(), IsEmpty());
    EXPECT_TRUE(GpibWrite("*CLS"));
    EXPECT_THAT(Received(), ElementsAre("*CLS"));
}

}  // namespace
