// Read sizes and read counts that callers pass at the edges: every member that
// takes a destination and a size, from the device link up to the flat
// functions, the calibration tool and the signalling driver's error-queue
// drain. A size with no room for a reply reads nothing and leaves the reply
// with the tester; small sizes and exact fits never write past the stated size.

#include "EdgeTest.h"

#include <climits>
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

// A member that reads into a destination of a given size; true for success.
struct SizedReader {
    const char* name;
    std::function<bool(CallerSizes&, char*, int)> read;
    bool zeroIsARead;  // the drain takes 0 as "the 400-byte query"
};

std::vector<SizedReader> Readers()
{
    return {
        {"CGpibDevice::Read", [](CallerSizes& t, char* b, int n) { return t.Device().Read(b, n); }, false},
        {"CGpibDevice::QueryLen",
         [](CallerSizes& t, char* b, int n) { return t.Device().QueryLen(":SYST:ERR?", b, n) == 1; }, false},
        {"CGpibManager::SysRead", [](CallerSizes& t, char* b, int n) { return t.manager.SysRead(b, n); }, false},
        {"CGpibManager::SysQueryLen",
         [](CallerSizes& t, char* b, int n) { return t.manager.SysQueryLen(":SYST:ERR?", b, n); }, false},
        {"GpibRead", [](CallerSizes&, char* b, int n) { return GpibRead(b, n); }, false},
        {"CTalvaneTool::SysRead", [](CallerSizes& t, char* b, int n) { return t.tool.SysRead(b, n); }, false},
        {"GSMWT4400::DrainErrorQueue",
         [](CallerSizes& t, char* b, int n) { return t.driver.DrainErrorQueue(b, n); }, true},
    };
}

TEST_F(CallerSizes, SizeWithNoRoomReadsNothingAndLeavesTheReplyWithTheTester)
{
    tester->Answer(":SYST:ERR?", "0,\"No error\"\n");
    for (const SizedReader& reader : Readers()) {
        for (int size : {0, -1, -400, INT_MIN}) {
            if (size == 0 && reader.zeroIsARead)
                continue;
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
