// Null pointers that hosts pass at the edges, one argument at a time, for
// every member that takes a pointer, through the classes, the flat functions
// and the C API. A member with a single result (or an array of them) fails
// with its failure value and nothing on the bus, whatever the tester would
// have answered; a member with a list of separate results skips the one left
// null and does all else as with every pointer given.

#include "EdgeTest.h"

#include <talvane/talvane_c.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using edge_test::OneReplyTester;
using edge_test::Surfaces;
using testing::IsEmpty;

namespace {

// The longest argument list, that of Func_RfTxMeasurements, needs 19 slots. A member with more
// pointers needs a larger value here, or its calls would index past the arrays.
constexpr int kSlots = 19;
// Differs from the numbers in the scripted replies, and is small enough for a float to hold
// exactly, so the equality checks on untouched slots are exact in all three types.
constexpr int kUntouchedInt = 12345;
constexpr float kUntouchedFloat = 12345.0f;
constexpr double kUntouchedDouble = 12345.0;

// Results for any member, slot k of each array standing for the member's
// pointer argument k; At gives null for the one slot the case leaves out.
struct Outs {
    // Pass -1 to leave no argument null: no slot number matches it, so every pointer is given.
    explicit Outs(int nullSlot) : nullAt(nullSlot)
    {
        // All three arrays are filled, including slots the member does not use, so that a write to
        // a wrong slot can be noticed later.
        for (int k = 0; k < kSlots; ++k) {
            i[k] = kUntouchedInt;
            f[k] = kUntouchedFloat;
            d[k] = kUntouchedDouble;
        }
    }
    // A template because rows also pass text literals and raw buffers through it. The pointer
    // itself is not examined; only the argument number k decides. Func_GetOrfs uses this to pass
    // o.f as argument 0 and o.f + 4 as argument 1, two separate arrays of four.
    template <class T>
    T* At(T* slot, int k) const
    {
        return k == nullAt ? nullptr : slot;
    }
    // For this and the two below, k is the argument's position in the whole list, not a count
    // within its type, and must lie in 0 to 18. Nothing checks the range.
    int* I(int k) { return At(&i[k], k); }
    float* F(int k) { return At(&f[k], k); }
    double* D(int k) { return At(&d[k], k); }

    int nullAt;
    // Rows that need a character buffer borrow the int or double array through a cast. With 4-byte
    // ints and 8-byte doubles that gives 76 and 152 bytes, well above the 8 bytes the read rows
    // ask for.
    int i[kSlots];
    float f[kSlots];
    double d[kSlots];
};

// Replies under which a member would reach every one of its results: numbers
// in every field, and the text of a measurement the tester gave up on.
const char* const kReplies[] = {
    "1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,"
    "1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5\n",
    "FETCH Timeout\n",
};

// Lets the C API act on the fixture's own object, so the plugged-in tester and its transcript
// cover those calls too. It holds only as long as a C handle is the plain address of the C++
// object.
talvane_tool* Handle(CTalvaneTool& tool) { return reinterpret_cast<talvane_tool*>(&tool); }
talvane_gsm* Handle(GSMWT4400& driver) { return reinterpret_cast<talvane_gsm*>(&driver); }

// One row, filled by position and shared by both tables.
struct PointerMember {
    const char* name;
    // The tests null arguments 0 to pointers - 1 in turn. Each of those numbers must appear in the
    // row's call; otherwise that round would run with no null pointer at all.
    int pointers;
    // The member with pointer argument nullAt left null (and the others
    // pointing into outs); its result as an int.
    std::function<int(Surfaces&, Outs&)> call;
    // Read only by the test for failing members. The rows of SkippingMembers carry a 0 that is not
    // used, because their result is compared with a run that has every pointer.
    int failure;  // the result with a null pointer, nothing sent
};

// Rows whose call must stop at the null pointer. The expected result is 0, except for InitDoneMeas
// and Func_CkDone, which do not use their pointer and return 1 regardless.
std::vector<PointerMember> FailingMembers()
{
    return {
        {"GpibTxPwrMeasure", 1, [](Surfaces&, Outs& o) { return GpibTxPwrMeasure(10, o.F(0)); }, 0},
        {"GpibTxPhaseMeasure", 1, [](Surfaces&, Outs& o) { return GpibTxPhaseMeasure(o.F(0)) ? 1 : 0; }, 0},
        {"GpibRead", 1, [](Surfaces&, Outs& o) { return GpibRead(o.At(reinterpret_cast<char*>(o.i), 0), 8) ? 1 : 0; },
         0},
        {"GpibWrite", 1, [](Surfaces&, Outs& o) { return GpibWrite(o.At("*CLS", 0)) ? 1 : 0; }, 0},
        {"CTalvaneTool::MeasureTxPwr", 1, [](Surfaces& s, Outs& o) { return s.tool.MeasureTxPwr(10, o.F(0)) ? 1 : 0; },
         0},
        {"CTalvaneTool::MeasurePhase", 1, [](Surfaces& s, Outs& o) { return s.tool.MeasurePhase(o.F(0)) ? 1 : 0; }, 0},
        {"CTalvaneTool::SysRead", 1,
         [](Surfaces& s, Outs& o) { return s.tool.SysRead(o.At(reinterpret_cast<char*>(o.i), 0), 8) ? 1 : 0; }, 0},
        {"CTalvaneTool::SysWrite", 1, [](Surfaces& s, Outs& o) { return s.tool.SysWrite(o.At("*CLS", 0)) ? 1 : 0; },
         0},
        {"SET_GpibWrite", 1, [](Surfaces& s, Outs& o) { return s.tool.SET_GpibWrite(o.At("*CLS", 0)) ? 1 : 0; }, 0},
        {"GSM_TxPwrMeasure", 1, [](Surfaces& s, Outs& o) { return s.tool.GSM_TxPwrMeasure(30.0f, o.F(0)) ? 1 : 0; },
         0},
        {"GSM_MeasurePhase", 1, [](Surfaces& s, Outs& o) { return s.tool.GSM_MeasurePhase(o.F(0)) ? 1 : 0; }, 0},
        {"SYS_RfOffsetSet", 2,
         [](Surfaces& s, Outs& o) { return s.tool.SYS_RfOffsetSet(true, o.F(0), o.F(1), 2) ? 1 : 0; }, 0},
        {"SYS_Get_m_uiGpibFailCode", 1,
         [](Surfaces& s, Outs& o) {
             return s.tool.SYS_Get_m_uiGpibFailCode(o.At(reinterpret_cast<char*>(o.d), 0)) ? 1 : 0;
         },
         0},
        {"EGPRS_TxPwrMeasure", 1, [](Surfaces& s, Outs& o) { return s.tool.EGPRS_TxPwrMeasure(0, o.F(0)) ? 1 : 0; },
         0},
        // Members that never use their pointer take null as well.
        {"InitDoneMeas", 1, [](Surfaces& s, Outs& o) { return s.tool.InitDoneMeas(o.At("x", 0)) ? 1 : 0; }, 1},
        {"WCDMA_TxMeasChanPow", 1,
         [](Surfaces& s, Outs& o) { return s.tool.WCDMA_TxMeasChanPow(0.0f, o.F(0)) ? 1 : 0; }, 0},
        {"WCDMA_TxMeasThermalPow", 1,
         [](Surfaces& s, Outs& o) { return s.tool.WCDMA_TxMeasThermalPow(0.0f, o.F(0)) ? 1 : 0; }, 0},
        {"ExtractApcData", 3,
         [](Surfaces& s, Outs& o) {
             // The row supplies the 0 itself, so what it really checks is that no line goes out.
             // The GetVal row below works the same way.
             s.tool.ExtractApcData(o.At(reinterpret_cast<char*>(o.d), 0), o.I(1), o.F(2));
             return 0;
         },
         0},
        {"Func_CkDone", 1, [](Surfaces& s, Outs& o) { return s.driver.Func_CkDone(o.At("x", 0)); }, 1},
        {"Func_AmptdOffset", 2, [](Surfaces& s, Outs& o) { return s.driver.Func_AmptdOffset(o.At(o.f, 0), o.At(o.f, 1)); },
         0},
        {"Func_GetGsmBer", 1, [](Surfaces& s, Outs& o) { return s.driver.Func_GetGsmBer(o.F(0)); }, 0},
        {"Func_FetchBerValue", 1, [](Surfaces& s, Outs& o) { return s.driver.Func_FetchBerValue(o.F(0)); }, 0},
        {"Func_GetGsmRxReport", 1, [](Surfaces& s, Outs& o) { return s.driver.Func_GetGsmRxReport(o.F(0)); }, 0},
        {"Func_GetBler", 1, [](Surfaces& s, Outs& o) { return s.driver.Func_GetBler(o.F(0)); }, 0},
        {"Func_GetGsm_Pvl", 1, [](Surfaces& s, Outs& o) { return s.driver.Func_GetGsm_Pvl(o.F(0)); }, 0},
        {"Func_GetOrfs", 2, [](Surfaces& s, Outs& o) { return s.driver.Func_GetOrfs(o.At(o.f, 0), o.At(o.f + 4, 1)); },
         0},
        {"GetVal", 2,
         [](Surfaces& s, Outs& o) {
             // The double array stands in for rows of 20 characters; its 152 bytes hold seven
             // whole rows.
             s.driver.GetVal(o.At("1,2", 0), o.At(reinterpret_cast<char(*)[20]>(o.d), 1));
             return 0;
         },
         0},
        // The same members through the C API, over the same objects.
        {"talvane_tool_measure_tx_pwr", 1,
         [](Surfaces& s, Outs& o) { return talvane_tool_measure_tx_pwr(Handle(s.tool), 10, o.F(0)) ? 1 : 0; }, 0},
        {"talvane_tool_measure_phase", 1,
         [](Surfaces& s, Outs& o) { return talvane_tool_measure_phase(Handle(s.tool), o.F(0)) ? 1 : 0; }, 0},
        {"talvane_tool_gsm_tx_pwr_measure", 1,
         [](Surfaces& s, Outs& o) { return talvane_tool_gsm_tx_pwr_measure(Handle(s.tool), 30.0f, o.F(0)) ? 1 : 0; },
         0},
        {"talvane_tool_gsm_measure_phase", 1,
         [](Surfaces& s, Outs& o) { return talvane_tool_gsm_measure_phase(Handle(s.tool), o.F(0)) ? 1 : 0; }, 0},
        {"talvane_tool_sys_rf_offset_set", 2,
         [](Surfaces& s, Outs& o) {
             return talvane_tool_sys_rf_offset_set(Handle(s.tool), true, o.F(0), o.F(1), 2) ? 1 : 0;
         },
         0},
        {"talvane_tool_sys_get_m_ui_gpib_fail_code", 1,
         [](Surfaces& s, Outs& o) {
             return talvane_tool_sys_get_m_ui_gpib_fail_code(Handle(s.tool), o.At(reinterpret_cast<char*>(o.d), 0))
                        ? 1
                        : 0;
         },
         0},
        {"talvane_tool_egprs_tx_pwr_measure", 1,
         [](Surfaces& s, Outs& o) { return talvane_tool_egprs_tx_pwr_measure(Handle(s.tool), 0, o.F(0)) ? 1 : 0; }, 0},
        {"talvane_gsm_amptd_offset", 2,
         [](Surfaces& s, Outs& o) { return talvane_gsm_amptd_offset(Handle(s.driver), o.At(o.f, 0), o.At(o.f, 1)); },
         0},
        {"talvane_gsm_get_gsm_ber", 1, [](Surfaces& s, Outs& o) { return talvane_gsm_get_gsm_ber(Handle(s.driver), o.F(0)); },
         0},
        {"talvane_gsm_fetch_ber_value", 1,
         [](Surfaces& s, Outs& o) { return talvane_gsm_fetch_ber_value(Handle(s.driver), o.F(0)); }, 0},
        {"talvane_gsm_get_gsm_rx_report", 1,
         [](Surfaces& s, Outs& o) { return talvane_gsm_get_gsm_rx_report(Handle(s.driver), o.F(0)); }, 0},
        {"talvane_gsm_get_gsm_pvl", 1, [](Surfaces& s, Outs& o) { return talvane_gsm_get_gsm_pvl(Handle(s.driver), o.F(0)); },
         0},
        {"talvane_gsm_get_orfs", 2,
         [](Surfaces& s, Outs& o) { return talvane_gsm_get_orfs(Handle(s.driver), o.At(o.f, 0), o.At(o.f + 4, 1)); },
         0},
    };
}

// Tries each row with each reply and each pointer null in turn. The plugged tester would answer
// any query, so a failure cannot be put down to a missing reply, and the empty transcript shows
// that the member gave up before sending.
TEST_F(Surfaces, NullPointerFailsWithNothingSent)
{
    OneReplyTester answering;
    for (const char* reply : kReplies) {
        for (const PointerMember& member : FailingMembers()) {
            for (int nullAt = 0; nullAt < member.pointers; ++nullAt) {
                SCOPED_TRACE(std::string(member.name) + ", argument " + std::to_string(nullAt + 1) + " null, reply " +
                             reply);
                // Begin comes first and the reply is plugged after it, so this case's own reply is
                // in place when the member runs.
                Begin();
                answering.Plug(reply, OneReplyTester::ErrorQueue::Empty);
                // Made anew for each case, because it fixes which argument is null and its slots
                // must start untouched.
                Outs outs(nullAt);
                EXPECT_EQ(member.call(*this, outs), member.failure);
                EXPECT_THAT(Transcript(), IsEmpty());
            }
        }
    }
}

// With nowhere to put the text, the fail code is not handed out: it stays
// for the next call that gives a buffer.
TEST_F(Surfaces, NullFailTextKeepsTheCode)
{
    // Any non-zero code would show whether it is kept; 3 also has a known text to compare with
    // below.
    tool.m_uiGpibFailCode = 3;
    EXPECT_FALSE(tool.SYS_Get_m_uiGpibFailCode(nullptr));
    EXPECT_EQ(tool.m_uiGpibFailCode, 3u);
    char text[42] = {};
    // False is expected here as well as for null, so the return value does not tell the two calls
    // apart. The text and the cleared code do.
    EXPECT_FALSE(tool.SYS_Get_m_uiGpibFailCode(text));
    EXPECT_STREQ(text, "WILLTEK4400_Read_Fail");
    // Handing out the text uses the code up, which is why the null call above must leave it alone.
    EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
}

// Rows whose call must carry on past a null pointer. Each one's first pointer is argument 0, and
// the test relies on that when it looks at slot 0 to see whether anything was stored.
std::vector<PointerMember> SkippingMembers()
{
    return {
        {"Func_GetEma", 5,
         [](Surfaces& s, Outs& o) { return s.driver.Func_GetEma(o.F(0), o.F(1), o.F(2), o.F(3), o.F(4)); }, 0},
        {"Func_GetPhase_FERQ", 3, [](Surfaces& s, Outs& o) { return s.driver.Func_GetPhase_FERQ(o.F(0), o.F(1), o.F(2)); },
         0},
        {"Func_GetGSMTx_All", 4,
         [](Surfaces& s, Outs& o) { return s.driver.Func_GetGSMTx_All(o.I(0), o.F(1), o.F(2), o.F(3)); }, 0},
        {"Func_GetEDGE_TxAll", 7,
         [](Surfaces& s, Outs& o) {
             // Positions run on across types: the int is argument 0, so the floats begin at 1 and
             // slot 0 of the float array stays untouched.
             return s.driver.Func_GetEDGE_TxAll(o.I(0), o.F(1), o.F(2), o.F(3), o.F(4), o.F(5), o.F(6));
         },
         0},
        {"Func_GetPvt", 1, [](Surfaces& s, Outs& o) { return s.driver.Func_GetPvt(o.I(0)); }, 0},
        {"Func_GetGsmPvt", 1, [](Surfaces& s, Outs& o) { return s.driver.Func_GetGsmPvt(o.I(0)); }, 0},
        {"Func_GetPvl", 1, [](Surfaces& s, Outs& o) { return s.driver.Func_GetPvl(o.F(0)); }, 0},
        {"Func_RfTxMeasurements", 19,
         [](Surfaces& s, Outs& o) {
             // The seventh argument is an int, hence I(6) between doubles; slot 6 of the double
             // array stays untouched.
             return s.driver.Func_RfTxMeasurements(o.D(0), o.D(1), o.D(2), o.D(3), o.D(4), o.D(5), o.I(6), o.D(7),
                                                   o.D(8), o.D(9), o.D(10), o.D(11), o.D(12), o.D(13), o.D(14),
                                                   o.D(15), o.D(16), o.D(17), o.D(18));
         },
         0},
        {"Func_EDGE_RfTxMeasurements", 17,
         [](Surfaces& s, Outs& o) {
             // Here the int is the ninth argument, I(8).
             return s.driver.Func_EDGE_RfTxMeasurements(o.D(0), o.D(1), o.D(2), o.D(3), o.D(4), o.D(5), o.D(6),
                                                        o.D(7), o.I(8), o.D(9), o.D(10), o.D(11), o.D(12), o.D(13),
                                                        o.D(14), o.D(15), o.D(16));
         },
         0},
        {"talvane_gsm_get_edge_tx_all", 7,
         [](Surfaces& s, Outs& o) {
             return talvane_gsm_get_edge_tx_all(Handle(s.driver), o.I(0), o.F(1), o.F(2), o.F(3), o.F(4), o.F(5),
                                                o.F(6));
         },
         0},
    };
}

// A full record of one call, kept so that two runs can be compared after both are over. Outs holds
// values and no pointers into itself, so copying it is sound.
struct MemberRun {
    int result;
    std::vector<std::string> received;
    Outs outs;
};

// For each row and reply, a run with every pointer given sets the standard, then each pointer is
// left null in turn. Result, lines sent and all other outputs must equal the standard; only the
// slot left out may differ.
TEST_F(Surfaces, NullResultInAListIsSkippedAndTheRestIsAsWithItGiven)
{
    OneReplyTester answering;
    for (const PointerMember& member : SkippingMembers()) {
        // Collected over both replies, since a member may store nothing under the timeout text
        // alone.
        bool stored = false;  // under one of the replies, with every pointer given
        for (const char* reply : kReplies) {
            // One complete run from a fresh start, with reply and row taken from the loops around
            // it. The lines are fetched before it returns, since the next run plugs the tester in
            // again.
            const auto run = [&](int nullAt) {
                Begin();
                answering.Plug(reply, OneReplyTester::ErrorQueue::Empty);
                Outs outs(nullAt);
                const int result = member.call(*this, outs);
                return MemberRun{result, answering.Received(), outs};
            };
            const MemberRun given = run(-1);
            // Slot 0 of the three arrays is enough, because argument 0 lands in one of them
            // whatever its type.
            stored = stored || given.outs.i[0] != kUntouchedInt || given.outs.f[0] != kUntouchedFloat ||
                     given.outs.d[0] != kUntouchedDouble;
            for (int nullAt = 0; nullAt < member.pointers; ++nullAt) {
                SCOPED_TRACE(std::string(member.name) + ", argument " + std::to_string(nullAt + 1) + " null, reply " +
                             reply);
                const MemberRun skipped = run(nullAt);
                EXPECT_EQ(skipped.result, given.result);
                EXPECT_EQ(skipped.received, given.received);
                // Goes through all 19 slots in all three types, not just the member's own, so a
                // value that slipped into a neighbouring slot shows up as a difference.
                for (int k = 0; k < kSlots; ++k) {
                    // The standard run holds a stored value in this slot while this run cannot, so
                    // comparing them would fail; the slot has its own checks after the loop.
                    if (k == nullAt)
                        continue;
                    EXPECT_EQ(skipped.outs.i[k], given.outs.i[k]) << "slot " << k;
                    EXPECT_EQ(skipped.outs.f[k], given.outs.f[k]) << "slot " << k;
                    EXPECT_EQ(skipped.outs.d[k], given.outs.d[k]) << "slot " << k;
                }
                // With null passed, nothing may have reached the slot that was left out, in any of
                // the three types.
                EXPECT_EQ(skipped.outs.i[nullAt], kUntouchedInt);
                EXPECT_EQ(skipped.outs.f[nullAt], kUntouchedFloat);
                EXPECT_EQ(skipped.outs.d[nullAt], kUntouchedDouble);
            }
        }
        // Guards against an empty comparison: if a member never stored anything, untouched slots
        // would equal untouched slots and the checks above would pass without showing anything.
        EXPECT_TRUE(stored) << member.name;
    }
}

}  // namespace
