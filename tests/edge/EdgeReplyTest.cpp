// Tester replies at the edges, for every member that reads numbers out of a
// reply: a 64 KiB reply, only commas, fields that are not numbers, fewer
// fields than the layout, no newline, a NUL inside, replies of exactly the
// read size. Every query the member asks gets the same reply. Whatever the
// reply, each out-parameter is either untouched (the member failed) or holds a
// number read from that reply (an indicator: 0 or 1), and every line sent
// stays one the tester can read.

#include "EdgeTest.h"

#include <src/platform/CLocale.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

using edge_test::FirstMalformed;
using edge_test::OneReplyTester;
using edge_test::Surfaces;

namespace {

struct ReplyCase {
    std::string name;
    std::string bytes;
};

// Fields repeated up to exactly size bytes, the last of them a line feed.
std::string FieldsOfSize(const std::string& field, std::size_t size)
{
    std::string text;
    while (text.size() + field.size() + 1 < size)
        text += field + ",";
    text.resize(size - 1, '0');
    return text + "\n";
}

std::string Repeated(const std::string& field, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += (i ? "," : "") + field;
    return text;
}

std::vector<ReplyCase> Replies()
{
    std::vector<ReplyCase> replies = {
        {"64 KiB of fields", FieldsOfSize("-20.5", 65536)},
        {"64 KiB in one field", std::string(65535, '7') + "\n"},
        {"only commas", std::string(80, ',') + "\n"},
        {"empty", "\n"},
        {"not numbers: abc", Repeated("abc", 40) + "\n"},
        {"not numbers: -", Repeated("-", 40) + "\n"},
        {"not numbers: nan", Repeated("nan", 40) + "\n"},
        {"out of range: 1e99999", Repeated("1e99999", 40) + "\n"},
        {"out of range: -1e99999", Repeated("-1e99999", 40) + "\n"},
        {"fewer fields than the layout", "1.5,2.5\n"},
        {"no newline", Repeated("1.5", 40)},
        {"NUL inside", "1.5,2.5" + std::string(1, '\0') + "," + Repeated("3.5", 40) + "\n"},
        {"control characters", Repeated("\x01\x7f\t1.5\r", 40) + "\n"},
    };
    // The read sizes of the members: the tool's 10-byte phase buffer and its
    // 100-byte command buffer, the driver's 400-byte status reads and 1024-byte
    // reply buffers, and one byte more than each.
    for (std::size_t size : {10u, 11u, 100u, 101u, 400u, 401u, 1024u, 1025u})
        replies.push_back({"exactly " + std::to_string(size) + " bytes", FieldsOfSize("-20.5", size)});
    return replies;
}

// Every number a member can read out of the reply, as the lenient conversion
// reads it: the text from any byte on (a read that stops at its size leaves
// the rest queued, and the next read begins there) up to the next field end,
// and each of its first characters (a member may see the field cut at its read
// size or at a NUL).
std::vector<double> NumbersIn(const std::string& reply)
{
    constexpr std::size_t kLongestRead = 1100;
    const std::string ends(",\n\0", 3);
    // Where the field that holds each byte ends.
    std::vector<std::size_t> fieldEnd(reply.size() + 1, reply.size());
    for (std::size_t i = reply.size(); i-- > 0;)
        fieldEnd[i] = ends.find(reply[i]) != std::string::npos ? i : fieldEnd[i + 1];
    std::set<std::string> texts;
    for (std::size_t start = 0; start < reply.size(); ++start) {
        const std::size_t length = fieldEnd[start] - start;
        texts.insert(reply.substr(start, length < kLongestRead ? length : kLongestRead));
        const bool fieldStart = start == 0 || ends.find(reply[start - 1]) != std::string::npos;
        if (length > kLongestRead && fieldStart)
            texts.insert(reply.substr(start, length));
    }
    std::vector<double> numbers = {0.0};
    for (auto text = texts.begin(); text != texts.end(); ++text) {
        // A text that begins the next one in order has its beginnings there.
        const auto next = std::next(text);
        if (next != texts.end() && next->compare(0, text->size(), *text) == 0)
            continue;
        for (std::size_t length = 1; length <= text->size() && length <= kLongestRead; ++length)
            numbers.push_back(talvane::AtofC(text->substr(0, length).c_str()));
    }
    for (const std::string& text : texts)
        numbers.push_back(talvane::AtofC(text.c_str()));
    return numbers;
}

constexpr float kUntouchedFloat = 12345.0f;
constexpr double kUntouchedDouble = 12345.0;
constexpr int kUntouchedInt = 12345;

// Out-parameters enough for any member, all untouched to begin with.
struct Outs {
    int pvt = kUntouchedInt;
    float f[8];
    double d[19];
    Outs()
    {
        for (float& v : f)
            v = kUntouchedFloat;
        for (double& v : d)
            v = kUntouchedDouble;
    }
};

struct ReplyMember {
    const char* name;
    std::function<int(Surfaces&, Outs&)> call;  // the result, 1 for success
    // How the member changes a number before storing it (the level report
    // subtracts its 5 dB).
    double shift;
    // The member documents a value stored also when it fails.
    bool storesOnFailure;
};

std::vector<ReplyMember> Members()
{
    return {
        {"Func_GetEma", [](Surfaces& s, Outs& o) { return s.driver.Func_GetEma(&o.f[0], &o.f[1], &o.f[2], &o.f[3], &o.f[4]); },
         0.0, false},
        {"Func_GetPhase_FERQ", [](Surfaces& s, Outs& o) { return s.driver.Func_GetPhase_FERQ(&o.f[0], &o.f[1], &o.f[2]); },
         0.0, false},
        {"Func_GetGSMTx_All",
         [](Surfaces& s, Outs& o) { return s.driver.Func_GetGSMTx_All(&o.pvt, &o.f[0], &o.f[1], &o.f[2]); }, 0.0, false},
        {"Func_GetEDGE_TxAll",
         [](Surfaces& s, Outs& o) {
             return s.driver.Func_GetEDGE_TxAll(&o.pvt, &o.f[0], &o.f[1], &o.f[2], &o.f[3], &o.f[4], &o.f[5]);
         },
         0.0, false},
        {"Func_GetPvt", [](Surfaces& s, Outs& o) { return s.driver.Func_GetPvt(&o.pvt); }, 0.0, false},
        {"Func_GetGsmPvt", [](Surfaces& s, Outs& o) { return s.driver.Func_GetGsmPvt(&o.pvt); }, 0.0, false},
        {"Func_GetPvl", [](Surfaces& s, Outs& o) { return s.driver.Func_GetPvl(&o.f[0]); }, 0.0, false},
        {"Func_GetGsm_Pvl", [](Surfaces& s, Outs& o) { return s.driver.Func_GetGsm_Pvl(&o.f[0]); }, 0.0, false},
        // The modulation values are stored before the switching list is
        // checked, and stay when that list is too short.
        {"Func_GetOrfs", [](Surfaces& s, Outs& o) { return s.driver.Func_GetOrfs(&o.f[0], &o.f[4]); }, 0.0, true},
        {"Func_RfTxMeasurements",
         [](Surfaces& s, Outs& o) {
             double* d = o.d;
             return s.driver.Func_RfTxMeasurements(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &o.pvt, &d[7], &d[8],
                                                   &d[9], &d[10], &d[11], &d[12], &d[13], &d[14], &d[15], &d[16],
                                                   &d[17], &d[18]);
         },
         0.0, false},
        {"Func_EDGE_RfTxMeasurements",
         [](Surfaces& s, Outs& o) {
             double* d = o.d;
             return s.driver.Func_EDGE_RfTxMeasurements(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7],
                                                        &o.pvt, &d[9], &d[10], &d[11], &d[12], &d[13], &d[14],
                                                        &d[15], &d[16]);
         },
         0.0, false},
        {"Func_GetGsmBer", [](Surfaces& s, Outs& o) { return s.driver.Func_GetGsmBer(&o.f[0]); }, 0.0, false},
        {"Func_FetchBerValue", [](Surfaces& s, Outs& o) { return s.driver.Func_FetchBerValue(&o.f[0]); }, 0.0, false},
        // A later reading that fails leaves the level of the one before.
        {"Func_GetGsmRxReport", [](Surfaces& s, Outs& o) { return s.driver.Func_GetGsmRxReport(&o.f[0]); }, -5.0,
         true},
        {"Func_GetBler", [](Surfaces& s, Outs& o) { return s.driver.Func_GetBler(&o.f[0]); }, 0.0, false},
        {"GSM_TxPwrMeasure", [](Surfaces& s, Outs& o) { return s.tool.GSM_TxPwrMeasure(30.0f, &o.f[0]) ? 1 : 0; },
         0.0, false},
        {"GSM_MeasurePhase", [](Surfaces& s, Outs& o) { return s.tool.GSM_MeasurePhase(&o.f[0]) ? 1 : 0; }, 0.0, true},
        {"EGPRS_TxPwrMeasure", [](Surfaces& s, Outs& o) { return s.tool.EGPRS_TxPwrMeasure(0, &o.f[0]) ? 1 : 0; },
         0.0, false},
        {"CTalvaneTool::MeasureTxPwr", [](Surfaces& s, Outs& o) { return s.tool.MeasureTxPwr(10, &o.f[0]) ? 1 : 0; },
         0.0, true},
        {"CTalvaneTool::MeasurePhase", [](Surfaces& s, Outs& o) { return s.tool.MeasurePhase(&o.f[0]) ? 1 : 0; }, 0.0,
         true},
        {"GpibTxPwrMeasure", [](Surfaces&, Outs& o) { return GpibTxPwrMeasure(10, &o.f[0]); }, 0.0, true},
        {"GpibTxPhaseMeasure", [](Surfaces&, Outs& o) { return GpibTxPhaseMeasure(&o.f[0]) ? 1 : 0; }, 0.0, true},
        // Members that only look for a text in the reply.
        {"SYS_ChangeAppForm", [](Surfaces& s, Outs&) { return s.tool.SYS_ChangeAppForm(false) ? 1 : 0; }, 0.0, false},
        {"SYS_CHECK_Firmware", [](Surfaces& s, Outs&) { return s.tool.SYS_CHECK_Firmware(true) ? 1 : 0; }, 0.0, false},
        {"GpibReset", [](Surfaces&, Outs&) { return GpibReset() ? 1 : 0; }, 0.0, false},
        {"Func_InitCnd", [](Surfaces& s, Outs&) { return s.driver.Func_InitCnd(); }, 0.0, false},
    };
}

bool IsReadFrom(double value, const std::vector<double>& numbers, double shift, bool single)
{
    for (double number : numbers) {
        const double stored = number + shift;
        if (std::isnan(value) && std::isnan(stored))
            return true;
        if (single ? static_cast<float>(value) == static_cast<float>(stored) : value == stored)
            return true;
    }
    return false;
}

TEST_F(Surfaces, OutParametersAreUntouchedOrReadFromTheReply)
{
    OneReplyTester answering;
    for (const ReplyCase& replyCase : Replies()) {
        const std::string& reply = replyCase.bytes;
        const std::vector<double> numbers = NumbersIn(reply);
        for (const ReplyMember& member : Members()) {
            SCOPED_TRACE(std::string(member.name) + ", reply " + replyCase.name);
            Begin();
            answering.Plug(reply);
            Outs outs;
            const int result = member.call(*this, outs);
            EXPECT_TRUE(result == 0 || result == 1) << result;
            const bool mayStore = result == 1 || member.storesOnFailure;
            for (float value : outs.f) {
                if (value == kUntouchedFloat)
                    continue;
                EXPECT_TRUE(mayStore) << "stored " << value << " and failed";
                EXPECT_TRUE(IsReadFrom(value, numbers, member.shift, true)) << value;
            }
            for (double value : outs.d) {
                if (value == kUntouchedDouble)
                    continue;
                EXPECT_TRUE(mayStore) << "stored " << value << " and failed";
                EXPECT_TRUE(IsReadFrom(value, numbers, member.shift, false)) << value;
            }
            if (outs.pvt != kUntouchedInt) {
                EXPECT_TRUE(mayStore) << "stored " << outs.pvt << " and failed";
                EXPECT_TRUE(outs.pvt == 0 || outs.pvt == 1) << outs.pvt;
            }
            EXPECT_EQ(FirstMalformed(answering.Received()), "");
        }
    }
}

}  // namespace

namespace {

// The same members against a reply that holds a number in every field the
// layouts read: the table above reaches the members' reading of fields.
TEST_F(Surfaces, ReplyWithANumberInEveryFieldFillsTheOutParameters)
{
    const std::set<std::string> reading = {
        "Func_GetEma",        "Func_GetPhase_FERQ",  "Func_GetPvt",      "Func_GetGsmPvt",
        "Func_GetPvl",        "Func_GetGsm_Pvl",     "Func_GetOrfs",     "Func_RfTxMeasurements",
        "Func_EDGE_RfTxMeasurements", "Func_FetchBerValue", "Func_GetGsmRxReport", "GSM_TxPwrMeasure",
        "EGPRS_TxPwrMeasure"};
    for (const ReplyMember& member : Members()) {
        if (!reading.count(member.name))
            continue;
        SCOPED_TRACE(member.name);
        Begin();
        OneReplyTester answering;
        answering.Plug(Repeated("1.5", 40) + "\n");
        Outs outs;
        EXPECT_EQ(member.call(*this, outs), 1);
        const bool stored = outs.f[0] != kUntouchedFloat || outs.d[0] != kUntouchedDouble || outs.pvt != kUntouchedInt;
        EXPECT_TRUE(stored);
    }
}

}  // namespace

namespace {

// The call-control members read only a status word or look for a text in the
// reply: whatever the reply, each ends with its result 0 or 1 and sends only
// readable lines.
TEST_F(Surfaces, StatusRepliesAtTheEdgesEndEachWaitWithAResult)
{
    const std::vector<std::pair<const char*, std::function<int(Surfaces&)>>> members = {
        {"Func_GSM_Connect", [](Surfaces& s) { return s.driver.Func_GSM_Connect(); }},
        {"Func_CkAtt", [](Surfaces& s) { return s.driver.Func_CkAtt(); }},
        {"Func_CkTran", [](Surfaces& s) { return s.driver.Func_CkTran(); }},
        {"Func_EDGE_CkTran", [](Surfaces& s) { return s.driver.Func_EDGE_CkTran(); }},
        {"Func_PdataStop", [](Surfaces& s) { return s.driver.Func_PdataStop(); }},
        {"Func_EDGE_Detach", [](Surfaces& s) { return s.driver.Func_EDGE_Detach(); }},
        {"Func_CheckConnStatus", [](Surfaces& s) { return s.driver.Func_CheckConnStatus(); }},
        {"Func_InitBerMeasure", [](Surfaces& s) { return s.driver.Func_InitBerMeasure(); }},
        {"Func_CheckEDGECondition",
         [](Surfaces& s) {
             s.driver.Func_CheckEDGECondition();
             return 1;
         }},
        {"Func_RelaseCall",
         [](Surfaces& s) {
             s.driver.Func_RelaseCall();
             return 1;
         }},
    };
    OneReplyTester answering;
    for (const ReplyCase& replyCase : Replies()) {
        for (const auto& member : members) {
            SCOPED_TRACE(std::string(member.first) + ", reply " + replyCase.name);
            Begin();
            answering.Plug(replyCase.bytes);
            const int result = member.second(*this);
            EXPECT_TRUE(result == 0 || result == 1) << result;
            EXPECT_EQ(FirstMalformed(answering.Received()), "");
        }
    }
}

}  // namespace

namespace {

// The transmit power is taken only when it is at least -150 dBm: a reading
// that is not a number is no burst seen, so the member reads once more and
// then gives up with fail code 15, as for a reading below -150 dBm.
TEST_F(Surfaces, PowerReadingThatIsNotANumberIsNoBurst)
{
    struct Case {
        const char* first;
        const char* second;
        bool taken;
        float power;
    };
    const Case cases[] = {
        {"nan\n", "nan\n", false, 1.0f},
        {"nan\n", "-31.25\n", true, -31.25f},
        {"-nan\n", "-200\n", false, 1.0f},
        {"-12.5\n", "", true, -12.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        Begin();
        int measurements = 0;
        const std::string second = c.second;
        sim::bus::Attach(4, std::make_shared<sim::bus::ResponderDevice>(
                              [&measurements, first = std::string(c.first), second](const std::string& message,
                                                                                   std::string& reply) {
                                  if (message == ":CALC:MAV?") {
                                      reply = first;
                                      return true;
                                  }
                                  // The retry reads the measurement's own reply.
                                  if (message == "MEAS:ARR:RFTX:POW? 10" && ++measurements == 2) {
                                      reply = second;
                                      return true;
                                  }
                                  return false;
                              }));
        float power = 1.0f;
        EXPECT_EQ(tool.GSM_TxPwrMeasure(0.0f, &power), c.taken);
        EXPECT_EQ(power, c.power);
        EXPECT_EQ(tool.m_uiGpibFailCode, c.taken ? 0u : 15u);
        EXPECT_EQ(measurements, c.second[0] ? 2 : 1);
    }
}

}  // namespace
