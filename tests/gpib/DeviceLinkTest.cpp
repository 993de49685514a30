// CGpibDevice on the simulated bus: open, framing of writes, reads and
// queries, and the process-wide descriptor.

#include <tests/support/BusTest.h>

#include <src/gpib/GpibDevice.h>
#include <src/gpib/Ni488.h>

#include <cstring>
#include <string>
#include <vector>

using talvane_test::BusTest;
using talvane_test::Read;
using talvane_test::Sent;
using testing::ElementsAre;

namespace {

class DeviceLink : public BusTest {
protected:
    void OpenAndForget()
    {
        ASSERT_TRUE(device.Open());
        Forget();
    }
    CGpibDevice device;
};

// The simulated station bounds its transcript for hosts that run for hours:
// the most recent calls stay, in order, and a reset keeps every line again.
using SimulatedBus = DeviceLink;
TEST_F(SimulatedBus, BoundedTranscriptKeepsTheMostRecentLines)
{
    OpenAndForget();
    sim::bus::KeepTranscriptLines(3);
    for (const char* line : {"L1", "L2", "L3", "L4", "L5", "L6", "L7"})
        ASSERT_TRUE(device.Write(line));
    sim::bus::Note("end");
    const std::vector<std::string> kept = Transcript();
    ASSERT_GE(kept.size(), 3u);
    ASSERT_LE(kept.size(), 6u);
    EXPECT_THAT(std::vector<std::string>(kept.end() - 3, kept.end()), ElementsAre(Sent("L6"), Sent("L7"), "end"));
    sim::bus::Reset();
    for (int i = 0; i < 7; ++i)
        sim::bus::Note("n");
    EXPECT_EQ(Transcript().size(), 7u);
}

// What the tester received is kept within the same bounds, in lines and in
// bytes of text: a station that runs for days does not grow by every message.
TEST_F(SimulatedBus, MessagesReceivedAreKeptWithinTheTranscriptBounds)
{
    struct Case {
        const char* bound;
        std::size_t lines;
        std::size_t bytes;
        std::size_t most;  // messages held at most
    };
    const Case cases[] = {{"3 lines", 3, 0, 5}, {"8 bytes", 0, 8, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        sim::bus::Reset();
        tester = sim::bus::AttachScripted(4);
        OpenAndForget();
        sim::bus::KeepTranscriptLines(c.lines);
        sim::bus::KeepTranscriptBytes(c.bytes);
        for (const char* line : {"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9"})
            ASSERT_TRUE(device.Write(line));
        const std::vector<std::string>& received = tester->Received();
        ASSERT_GE(received.size(), 3u);
        EXPECT_LE(received.size(), c.most);
        EXPECT_THAT(std::vector<std::string>(received.end() - 3, received.end()), ElementsAre("L7", "L8", "L9"));
        const std::vector<std::string> kept = Transcript();
        std::size_t text = 0;
        for (const std::string& line : kept)
            text += line.size();
        if (c.bytes > 0) {
            EXPECT_LE(text, 2 * c.bytes + kept.back().size());
        }
        EXPECT_EQ(kept.back(), Sent("L9"));
    }
}

TEST_F(DeviceLink, OpenUsesAddressFourWithThreeSecondTimeoutAndEoi)
{
    EXPECT_TRUE(device.Open());
    EXPECT_EQ(g_nGpibDevice, 1);
    EXPECT_TRUE(g_bGpibOpen);
    EXPECT_THAT(Transcript(), ElementsAre("ibdev 0 4 0 12 1 0"));
}

TEST_F(DeviceLink, FailedOpenStoresMinusOneAndCallsNoIbonl)
{
    sim::bus::FailNext("ibdev", sim::bus::EDVR);
    EXPECT_FALSE(device.Open());
    EXPECT_EQ(g_nGpibDevice, -1);
    EXPECT_FALSE(g_bGpibOpen);
    EXPECT_THAT(Transcript(), ElementsAre("ibdev 0 4 0 12 1 0 ERR EDVR (injected)"));
}

TEST_F(DeviceLink, WriteSendsTheCharactersAloneWithoutTerminator)
{
    OpenAndForget();
    EXPECT_TRUE(device.Write("*CLS"));
    EXPECT_TRUE(g_bGpibWritten);
    EXPECT_THAT(Transcript(), ElementsAre(Sent("*CLS")));
    EXPECT_THAT(tester->Received(), ElementsAre("*CLS"));
}

TEST_F(DeviceLink, FailedWriteTakesDescriptorOffLine)
{
    OpenAndForget();
    sim::bus::FailNext("ibwrt", sim::bus::EABO);
    EXPECT_FALSE(device.Write("*CLS"));
    EXPECT_FALSE(device.Write("*CLS"));
    EXPECT_EQ(g_nGpibDevice, 1);  // the stored value stays
    EXPECT_THAT(Transcript(), ElementsAre(Sent("*CLS") + " ERR EABO (injected)", "ibonl 1 0",
                                          Sent("*CLS") + " ERR EDVR", "ibonl 1 0 ERR EDVR"));
}

TEST_F(DeviceLink, ReadKeepsTheTerminatorAndEndsAfterTheBytesReceived)
{
    OpenAndForget();
    tester->Push("A LONGER FIRST REPLY\n").Push("OK\n");
    char reply[200];
    ASSERT_TRUE(device.Read(reply, sizeof reply));
    ASSERT_TRUE(device.Read(reply, sizeof reply));
    EXPECT_STREQ(reply, "OK\n");
    EXPECT_THAT(Transcript(), ElementsAre(Read(100, "A LONGER FIRST REPLY\n"), Read(100, "OK\n")));
}

TEST_F(DeviceLink, ReadTakesAtMostOneHundredBytesAndLeavesTheRestQueued)
{
    OpenAndForget();
    const std::string longReply = std::string(100, 'a') + "bc\n";
    tester->Push(longReply);
    char reply[200];
    ASSERT_TRUE(device.Read(reply, sizeof reply));
    EXPECT_EQ(std::string(reply), std::string(100, 'a'));
    ASSERT_TRUE(device.Read(reply, sizeof reply));
    EXPECT_STREQ(reply, "bc\n");
}

TEST_F(DeviceLink, ReadIntoSmallDestinationIsCutToFitAndWritesNothingPastIt)
{
    OpenAndForget();
    struct Case {
        int size;
        const char* expected;
    };
    const Case cases[] = {{1, ""}, {4, "abc"}, {5, "abcd"}, {7, "abcdef"}, {8, "abcdef"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        tester->Push("abcdef");
        char reply[16];
        std::memset(reply, '#', sizeof reply);
        ASSERT_TRUE(device.Read(reply, c.size));
        EXPECT_STREQ(reply, c.expected);
        for (int i = c.size; i < static_cast<int>(sizeof reply); ++i)
            EXPECT_EQ(reply[i], '#') << "byte " << i;
    }
}

// The first size bytes of the destination are the reply's text up to its
// first NUL and zeros after it, whatever they held; nothing past them changes.
TEST_F(DeviceLink, ReadZeroesTheDestinationAfterTheTextUpToItsSize)
{
    OpenAndForget();
    struct Case {
        std::string reply;
        const char* text;
    };
    const Case cases[] = {{"OK\n", "OK\n"}, {std::string("ab\0cd\n", 6), "ab"}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        tester->Push(c.reply);
        char reply[24];
        std::memset(reply, '#', sizeof reply);
        ASSERT_TRUE(device.Read(reply, 16));
        const size_t length = std::strlen(c.text);
        EXPECT_EQ(std::string(reply, length), c.text);
        for (size_t i = length; i < 16; ++i)
            EXPECT_EQ(reply[i], '\0') << "byte " << i;
        for (size_t i = 16; i < sizeof reply; ++i)
            EXPECT_EQ(reply[i], '#') << "byte " << i;
    }
}

TEST_F(DeviceLink, ReadWithSizeZeroOrLessWritesNothingAndLeavesTheReplyQueued)
{
    OpenAndForget();
    tester->Push("x\n");
    for (int size : {0, -1}) {
        char reply[4] = {'#', '#', '#', '#'};
        EXPECT_FALSE(device.Read(reply, size));
        EXPECT_EQ(reply[0], '#');
    }
    EXPECT_THAT(Transcript(), testing::IsEmpty());
    char reply[4];
    EXPECT_TRUE(device.Read(reply, sizeof reply));
    EXPECT_STREQ(reply, "x\n");
}

TEST_F(DeviceLink, FailedReadLeavesDestinationAndTakesDescriptorOffLine)
{
    OpenAndForget();
    char reply[8] = "before";
    EXPECT_FALSE(device.Read(reply, sizeof reply));  // nothing to send: time-out
    EXPECT_STREQ(reply, "before");
    EXPECT_THAT(Transcript(), ElementsAre("ibrd 1 100 ERR EABO", "ibonl 1 0"));
    EXPECT_EQ(sim::bus::Now(), 3000u);
}

TEST_F(DeviceLink, QueryDropsTheLastByteAndWaitsWithMaskZero)
{
    OpenAndForget();
    tester->Answer("*IDN?", "SIM,TESTER\n");
    char reply[400];
    EXPECT_EQ(device.Query("*IDN?", reply), 1);
    EXPECT_STREQ(reply, "SIM,TESTER");
    EXPECT_THAT(Transcript(), ElementsAre(Sent("*IDN?"), "ibwait 1 0", Read(400, "SIM,TESTER\n")));
}

TEST_F(DeviceLink, QueryFillingTheCountExactlyLosesItsLastCharacter)
{
    OpenAndForget();
    tester->Answer("Q?", "12345678");
    char reply[9];
    EXPECT_EQ(device.QueryLen("Q?", reply, 5), 1);
    EXPECT_STREQ(reply, "1234");
    // The rest stays in the tester's output queue for the next read.
    char rest[101];
    EXPECT_TRUE(device.Read(rest, sizeof rest));
    EXPECT_STREQ(rest, "678");
}

TEST_F(DeviceLink, QueryWithNoRoomForAReplyAsksNothing)
{
    OpenAndForget();
    char reply[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(device.QueryLen("Q?", reply + 1, 0), 0);
    EXPECT_EQ(reply[0], '#');  // nothing before the buffer
    EXPECT_EQ(reply[1], '#');  // and nothing in a buffer of count 0
    EXPECT_THAT(Transcript(), testing::IsEmpty());
}

TEST_F(DeviceLink, FailedQueryWriteLeavesReplyAndKeepsDescriptorOnLine)
{
    OpenAndForget();
    sim::bus::FailNext("ibwrt", sim::bus::ENOL);
    char reply[400] = "earlier";
    EXPECT_EQ(device.Query("*IDN?", reply), 0);
    EXPECT_STREQ(reply, "earlier");
    EXPECT_TRUE(device.Write("*CLS"));
    EXPECT_THAT(Transcript(), ElementsAre(Sent("*IDN?") + " ERR ENOL (injected)", Sent("*CLS")));
}

TEST_F(DeviceLink, FailedQueryReadKeepsDescriptorOnLine)
{
    OpenAndForget();
    char reply[400];
    EXPECT_EQ(device.Query("*IDN?", reply), 0);
    EXPECT_THAT(Transcript(), ElementsAre(Sent("*IDN?"), "ibwait 1 0", "ibrd 1 400 ERR EABO"));
}

TEST_F(DeviceLink, CloseTakesSharedDescriptorAndBoardOffLine)
{
    OpenAndForget();
    EXPECT_TRUE(device.Close());
    EXPECT_FALSE(g_bGpibOpen);
    EXPECT_THAT(Transcript(), ElementsAre("ibonl 1 0", "ibonl 0 0"));
}

TEST_F(DeviceLink, ConstructingAnotherDeviceSendsTheNextWriteToDescriptorZero)
{
    OpenAndForget();
    {
        CGpibDevice other;
        EXPECT_EQ(g_nGpibDevice, 0);
        EXPECT_FALSE(g_bGpibOpen);
        EXPECT_FALSE(device.Write("*CLS"));  // the board has no listener addressed
    }
    EXPECT_THAT(Transcript(), ElementsAre(Sent("*CLS", 0) + " ERR ENOL", "ibonl 0 0",
                                          // the other device's destruction
                                          "ibonl 0 0", "ibonl 0 0"));
}

TEST_F(DeviceLink, SetAddressReturnsThePreviousAndActsAtTheNextOpen)
{
    EXPECT_EQ(device.SetAddress(5), 4);
    EXPECT_EQ(device.SetAddress(5), 5);
    EXPECT_TRUE(Transcript().empty());
    EXPECT_TRUE(device.Open());
    EXPECT_THAT(Transcript(), ElementsAre("ibdev 0 5 0 12 1 0"));
}

TEST_F(DeviceLink, AddressWithoutDeviceOpensButIoFailsWithNoListener)
{
    sim::bus::Detach(4);
    ASSERT_TRUE(device.Open());
    EXPECT_FALSE(device.Write("*CLS"));
    EXPECT_THAT(Transcript(), ElementsAre("ibdev 0 4 0 12 1 0", Sent("*CLS") + " ERR ENOL", "ibonl 1 0"));
}

TEST_F(DeviceLink, SetTimeoutReportsErrWithoutTakingDescriptorOffLine)
{
    OpenAndForget();
    EXPECT_EQ(device.SetTimeout(), 1);
    sim::bus::FailNext("ibtmo", sim::bus::EARG);
    EXPECT_EQ(device.SetTimeout(), 0);
    EXPECT_THAT(Transcript(), ElementsAre("ibtmo 1 12", "ibtmo 1 12 ERR EARG (injected)"));
}

}  // namespace
