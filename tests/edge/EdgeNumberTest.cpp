// Floating-point arguments at the edges, for every member whose command line
// carries a float or double the caller gave: the flat functions, the
// calibration tool and the signalling driver. A number that is not finite
// would reach the tester as "nan" or "inf", which it refuses while keeping its
// old setting: such a line is never sent, and the member fails (with fail
// code 2 where the tool records codes). The largest, smallest and signed-zero
// numbers go out whole, as numbers the tester can read.

#include "EdgeTest.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using edge_test::FirstMalformed;
using edge_test::Surfaces;
using testing::IsEmpty;

namespace {

struct NumberMember {
    std::string name;
    // Calls the member with the value in one of its arguments; the result as int.
    std::function<int(Surfaces&, float)> call;
    int success;
    int failure;
    unsigned int refusedCode;  // the tool's fail code after a refusal; 0 where none is recorded
    // The text the value must reach the tester as; null where the line
    // carries a number computed from it.
    std::function<std::string(float)> printed;
};

std::string TwoDecimals(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}

std::string TwoDecimalsPositive(float value) { return TwoDecimals(std::fabs(value)); }

// The four arguments of a coupling-loss pair call, with the value in one.
struct FourArguments {
    float a[4] = {900.0f, 1.5f, 960.0f, 2.0f};
};

std::vector<NumberMember> Members()
{
    std::vector<NumberMember> members;
    for (int position = 0; position < 4; ++position) {
        const bool loss = position % 2 == 1;
        const auto printed = loss ? TwoDecimalsPositive : TwoDecimals;
        members.push_back({"GpibRfOffset argument " + std::to_string(position + 1),
                           [position](Surfaces&, float v) {
                               FourArguments x;
                               x.a[position] = v;
                               return GpibRfOffset(x.a[0], x.a[1], x.a[2], x.a[3]) ? 1 : 0;
                           },
                           1, 0, 0, printed});
        // A pass-through member: it records no fail code.
        members.push_back({"CTalvaneTool::SetRfOffset argument " + std::to_string(position + 1),
                           [position](Surfaces& s, float v) {
                               FourArguments x;
                               x.a[position] = v;
                               return s.tool.SetRfOffset(x.a[0], x.a[1], x.a[2], x.a[3]) ? 1 : 0;
                           },
                           1, 0, 0, printed});
    }
    for (bool side : {false, true})
        members.push_back({std::string("CTalvaneTool::GSM_RfFreq offset, side ") + (side ? "down" : "up"),
                           [side](Surfaces& s, float v) { return s.tool.GSM_RfFreq(0, true, true, side, v) ? 1 : 0; },
                           1, 0, 2, nullptr});
    for (int entry = 0; entry < 4; ++entry)
        members.push_back({"CTalvaneTool::SYS_RfOffsetSet entry " + std::to_string(entry),
                           [entry](Surfaces& s, float v) {
                               float first[2] = {900.0f, 960.0f};
                               float second[2] = {1.5f, 2.0f};
                               float* pairs = entry % 2 == 0 ? first : second;
                               pairs[entry / 2] = v;
                               return s.tool.SYS_RfOffsetSet(true, first, second, 2) ? 1 : 0;
                           },
                           1, 0, 2, TwoDecimals});
    for (int type = 1; type <= 7; ++type)
        members.push_back({"GSMWT4400::Func_SetCp, type " + std::to_string(type),
                           [type](Surfaces& s, float v) {
                               s.driver.m_eSystType = static_cast<instr_SystType_Id>(type);
                               return s.driver.Func_SetCp(v);
                           },
                           1, 0, 0, TwoDecimals});
    for (int type : {1, 2, 6, 7})
        members.push_back({"GSMWT4400::Func_Set_Instrument_Sys, type " + std::to_string(type),
                           [type](Surfaces& s, float v) {
                               return s.driver.Func_Set_Instrument_Sys(static_cast<instr_SystType_Id>(type), 62, v);
                           },
                           1, 0, 0, nullptr});
    for (int i = 0; i < 12; ++i) {
        const bool loss = i < 4;
        members.push_back({std::string("GSMWT4400::Func_AmptdOffset ") + (loss ? "loss " : "frequency ") +
                               std::to_string(loss ? i : i - 4),
                           [i, loss](Surfaces& s, float v) {
                               float losses[4] = {1.5f, 2.0f, 3.0f, 0.25f};
                               float frequencies[8] = {824.2f, 848.8f, 880.0f, 915.0f,
                                                       1710.2f, 1784.8f, 1850.2f, 1909.8f};
                               (loss ? losses[i] : frequencies[i - 4]) = v;
                               return s.driver.Func_AmptdOffset(losses, frequencies);
                           },
                           1, 0, 0, loss ? TwoDecimalsPositive : TwoDecimals});
    }
    return members;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST_F(Surfaces, NumberThatIsNotFiniteSendsNothingAndFails)
{
    for (const NumberMember& member : Members()) {
        for (float value : {kNaN, -kNaN, kInf, -kInf}) {
            SCOPED_TRACE(member.name + " with " + std::to_string(value));
            Begin();
            EXPECT_EQ(member.call(*this, value), member.failure);
            EXPECT_THAT(Transcript(), IsEmpty());
            EXPECT_EQ(tool.m_uiGpibFailCode, member.refusedCode);
        }
    }
}

TEST_F(Surfaces, ExtremeFiniteNumbersGoOutWhole)
{
    const float values[] = {FLT_MAX, -FLT_MAX, std::numeric_limits<float>::denorm_min(), FLT_MIN, -0.0f};
    for (const NumberMember& member : Members()) {
        for (float value : values) {
            SCOPED_TRACE(member.name + " with " + std::to_string(value));
            Begin();
            EXPECT_EQ(member.call(*this, value), member.success);
            const std::vector<std::string> received = Received();
            EXPECT_FALSE(received.empty());
            EXPECT_EQ(FirstMalformed(received), "");
            EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
            if (!member.printed || received.empty())
                continue;
            const std::string text = member.printed(value);
            EXPECT_TRUE(edge_test::AnyLineCarries(received, text)) << "no line carries " << text;
        }
    }
}

// The measurement members take an expected level that no line carries: the
// level has no effect, and the member runs as it would with any other.
TEST_F(Surfaces, ExpectedLevelThatIsNotFiniteDoesNotReachTheTester)
{
    tester->Answer(":CALC:MAV?", "-20.5\n");
    for (float value : {kNaN, kInf, -kInf, FLT_MAX}) {
        SCOPED_TRACE(value);
        Begin();
        float power = 1.0f;
        EXPECT_TRUE(tool.GSM_TxPwrMeasure(value, &power));
        EXPECT_EQ(power, -20.5f);
        EXPECT_EQ(FirstMalformed(Received()), "");
        EXPECT_TRUE(tool.GSM_SetExpPow(static_cast<double>(value)));
    }
}

}  // namespace

namespace {

// Only command lines refuse such numbers: a host's own CString::Format prints
// them as printf does.
TEST(HostFormatting, StringFormatStillPrintsInfinities)
{
    CString text;
    text.Format("%.2f", static_cast<double>(kInf));
    EXPECT_STREQ(text, "inf");
}

}  // namespace
