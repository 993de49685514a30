// Read sizes and read counts that callers pass at the edges: every member that
// takes a destination and a size, from the device link up to the flat
// functions, the calibration tool and the signalling driver's error-queue
// drain. A size with no room for a reply reads nothing and leaves the reply
// with the tester; small sizes and exact fits never write past the stated size.

#include "EdgeTest.h"

#include <cfloat>
#include <climits>
#include <limits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using edge_test::GuardedBuffer;
using talvane_test::Read;
using talvane_test::Sent;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using CallerSizes = edge_test::Surfaces;

// How a member fills its destination: a plain read keeps the terminator and
// gives at most size - 1 characters and a NUL; a query reads count bytes and
// drops the last one received; the drain queries until "No error".
enum class Reading { kRead, kQuery, kDrain };

// A member that reads into a destination of a given size; true for success.
struct SizedReader {
    const char* name;
    std::function<bool(CallerSizes&, char*, int)> read;
    Reading reading;
};

std::vector<SizedReader> Readers()
{
    return {
        {"CGpibDevice::Read", [](CallerSizes& t, char* b, int n) { return t.Device().Read(b, n); }, Reading::kRead},
        {"CGpibDevice::QueryLen",
         [](CallerSizes& t, char* b, int n) { return t.Device().QueryLen(":SYST:ERR?", b, n) == 1; },
         Reading::kQuery},
        {"CGpibManager::SysRead", [](CallerSizes& t, char* b, int n) { return t.manager.SysRead(b, n); },
         Reading::kRead},
        {"CGpibManager::SysQueryLen",
         [](CallerSizes& t, char* b, int n) { return t.manager.SysQueryLen(":SYST:ERR?", b, n); }, Reading::kQuery},
        {"GpibRead", [](CallerSizes&, char* b, int n) { return GpibRead(b, n); }, Reading::kRead},
        {"CTalvaneTool::SysRead", [](CallerSizes& t, char* b, int n) { return t.tool.SysRead(b, n); },
         Reading::kRead},
        {"GSMWT4400::DrainErrorQueue",
         [](CallerSizes& t, char* b, int n) { return t.driver.DrainErrorQueue(b, n); }, Reading::kDrain},
    };
}

TEST_F(CallerSizes, SizeWithNoRoomReadsNothingAndLeavesTheReplyWithTheTester)
{
    tester->Answer(":SYST:ERR?", "0,\"No error\"\n");
    for (const SizedReader& reader : Readers()) {
        for (int size : {0, -1, -400, INT_MIN}) {
            if (size == 0 && reader.reading == Reading::kDrain)
                continue;  // the drain takes 0 as "the 400-byte query"
            SCOPED_TRACE(std::string(reader.name) + " size " + std::to_string(size));
            Begin();
            tester->Push("queued\n");
            // The text a drain looks for, without a NUL: a member that looked
            // into it would read past its end.
            const std::string bait = "0,\"No error\"";
            std::vector<char> buffer(bait.begin(), bait.end());
            EXPECT_FALSE(reader.read(*this, buffer.data(), size));
            EXPECT_THAT(Transcript(), IsEmpty());
            EXPECT_EQ(std::string(buffer.begin(), buffer.end()), bait);
            EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
            // The link is still on line and the reply still waits to be read.
            char rest[101];
            EXPECT_TRUE(Device().Read(rest, sizeof rest));
            EXPECT_STREQ(rest, "queued\n");
        }
    }
}

TEST_F(CallerSizes, DrainWithNoRoomForAReplyEndsAtOnceAndTheMemberGoesOn)
{
    // A host's class derived from the driver passes its own count; the
    // members of the driver go on after a drain that ends as this one does.
    tester->Answer(":SYST:ERR?", "0,\"No error\"\n");
    std::unique_ptr<char[]> buffer(new char[8]);
    std::memcpy(buffer.get(), "No error", 8);
    EXPECT_FALSE(driver.DrainErrorQueue(buffer.get(), -1));
    EXPECT_EQ(std::string(buffer.get(), 8), "No error");
    EXPECT_EQ(driver.Func_CLS(), 1);
    EXPECT_THAT(Transcript(), ElementsAre(Sent("*CLS")));
}

}  // namespace

namespace {

// Sizes from one byte up to an exact fit and one more: the member gives what
// its kind of read gives for that size, and the bytes past the stated size
// keep their sentinel. The plain reads and the drain read through the
// 100-byte receive buffer or their count, so a reply longer than the
// destination is cut to fit, never written past it.
TEST_F(CallerSizes, SmallSizesAndExactFitsNeverWritePastTheStatedSize)
{
    const std::string reply = "0,\"No error\"\n";  // 13 bytes
    const int length = static_cast<int>(reply.size());
    for (const SizedReader& reader : Readers()) {
        for (int size : {1, 2, length - 1, length, length + 1, 100, 101}) {
            SCOPED_TRACE(std::string(reader.name) + " size " + std::to_string(size));
            ASSERT_NO_FATAL_FAILURE(Reopen());
            // A fresh tester: nothing left queued by the last case.
            auto fresh = std::make_shared<sim::bus::ScriptedDevice>();
            fresh->Answer(":SYST:ERR?", reply).Push(reply);
            sim::bus::Attach(4, fresh);
            GuardedBuffer buffer(size);
            const bool result = reader.read(*this, buffer.Data(), size);
            EXPECT_TRUE(buffer.GuardIntact());
            switch (reader.reading) {
            case Reading::kRead:
                EXPECT_TRUE(result);
                EXPECT_EQ(buffer.Text(), reply.substr(0, static_cast<std::size_t>(size - 1)));
                break;
            case Reading::kQuery: {
                EXPECT_TRUE(result);
                const int received = size < length ? size : length;
                EXPECT_EQ(buffer.Text(), reply.substr(0, static_cast<std::size_t>(received - 1)));
                break;
            }
            case Reading::kDrain:
                // Only a count that takes "No error" whole (the last byte
                // received is dropped) finds it.
                EXPECT_EQ(result, size >= length - 1);
                break;
            }
        }
    }
}

}  // namespace

namespace {

// The coupling-loss tables with pair counts at the edges. The arrays are
// exactly as long as the count says (one pair at least, since the first pair
// is always sent), so a read beyond them stops an instrumented run.
TEST_F(CallerSizes, CouplingLossPairCountsAtTheEdges)
{
    struct Case {
        int count;
        int pairs;  // entries the arrays hold, and pairs sent
    };
    for (const Case c : {Case{INT_MIN, 1}, Case{-1, 1}, Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{1000, 1000}}) {
        SCOPED_TRACE("count " + std::to_string(c.count));
        Begin();
        std::unique_ptr<float[]> first(new float[static_cast<std::size_t>(c.pairs)]);
        std::unique_ptr<float[]> second(new float[static_cast<std::size_t>(c.pairs)]);
        std::string table = "CONF:COUPLOSS:DATA \"deruzu.cpl\",900.00,1.50";
        first[0] = 900.0f;
        second[0] = 1.5f;
        for (int i = 1; i < c.pairs; ++i) {
            first[i] = 960.0f;
            second[i] = 2.25f;
            table += ",960.00,2.25 ";
        }
        EXPECT_TRUE(tool.SYS_RfOffsetSet(true, first.get(), second.get(), c.count));
        EXPECT_THAT(Received(), ElementsAre("CONF:COUP:STAT ON", table));
        EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
    }
    // Switching coupling off reads neither array, whatever the count.
    for (int count : {INT_MIN, 0, INT_MAX}) {
        SCOPED_TRACE("off, count " + std::to_string(count));
        Begin();
        EXPECT_TRUE(tool.SYS_RfOffsetSet(false, nullptr, nullptr, count));
        EXPECT_THAT(Received(), ElementsAre("CONF:COUP:STAT OFF"));
    }
}

// The driver's table has its fixed four losses and eight points: it reads no
// more than that, and a table too long for the 400-character line buffer
// sends nothing, with the losses still made positive in the caller's array.
TEST_F(CallerSizes, DriverCouplingLossTableReadsItsFixedPointsOnly)
{
    std::unique_ptr<float[]> losses(new float[4]);
    std::unique_ptr<float[]> frequencies(new float[8]);
    for (int i = 0; i < 4; ++i)
        losses[i] = -FLT_MAX;
    for (int i = 0; i < 8; ++i)
        frequencies[i] = -FLT_MAX;
    EXPECT_EQ(driver.Func_AmptdOffset(losses.get(), frequencies.get()), 0);
    EXPECT_THAT(Transcript(), IsEmpty());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(losses[i], FLT_MAX);
    Begin();
    for (int i = 0; i < 8; ++i)
        frequencies[i] = 900.0f;
    losses[0] = -0.0f;
    for (int i = 1; i < 4; ++i)
        losses[i] = std::numeric_limits<float>::denorm_min();
    EXPECT_EQ(driver.Func_AmptdOffset(losses.get(), frequencies.get()), 1);
    ASSERT_EQ(Received().size(), 3u);
    EXPECT_EQ(edge_test::FirstMalformed(Received()), "");
}

}  // namespace

namespace {

// A C host may pass no destination: the plain reads fail and read nothing.
TEST_F(CallerSizes, NullDestinationReadsNothing)
{
    tester->Push("queued\n");
    EXPECT_FALSE(GpibRead(nullptr, 100));
    EXPECT_FALSE(tool.SysRead(nullptr, 100));
    EXPECT_FALSE(manager.SysRead(nullptr, 100));
    EXPECT_THAT(Transcript(), IsEmpty());
    char rest[101];
    EXPECT_TRUE(GpibRead(rest, sizeof rest));
    EXPECT_STREQ(rest, "queued\n");
}

}  // namespace

namespace {

// The fail text needs no size: every text with its NUL fits the 42 bytes the
// tool documents, and codes without a text leave the destination untouched.
TEST_F(CallerSizes, FailTextsFitTheirFortyTwoBytes)
{
    std::vector<unsigned int> codes = {241, 243, 0xffffffffu};
    for (unsigned int code = 0; code <= 20; ++code)
        codes.push_back(code);
    for (unsigned int code : codes) {
        SCOPED_TRACE("code " + std::to_string(code));
        GuardedBuffer text(42);
        tool.m_uiGpibFailCode = code;
        EXPECT_EQ(tool.SYS_Get_m_uiGpibFailCode(text.Data()), code == 0);
        EXPECT_TRUE(text.GuardIntact());
        EXPECT_EQ(text.Untouched(), code > 18);
        EXPECT_EQ(tool.m_uiGpibFailCode, 0u);
    }
}

// The APC data entry is not supported: it records 241 and touches none of
// its three arguments, so it takes null for each.
TEST_F(CallerSizes, ApcDataTouchesNothing)
{
    tool.ExtractApcData(nullptr, nullptr, nullptr);
    EXPECT_EQ(tool.m_uiGpibFailCode, 241u);
    EXPECT_THAT(Transcript(), IsEmpty());
}

}  // namespace
