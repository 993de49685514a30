// The flat functions through the shared library, as a host calls them.

#include <talvane/TalvaneDLL.h>

#include "BusTest.h"

#include <cstring>

using talvane_test::BusTest;
using talvane_test::Read;
using talvane_test::Sent;
using testing::ElementsAre;

namespace {

class Flat : public BusTest {
protected:
    void ConnectAndForget()
    {
        ASSERT_TRUE(GpibConnect());
        Forget();
    }
};

// A bool result must be exactly 0 or 1 in its byte, whatever the manager gave.
unsigned char Byte(bool value)
{
    // Copying the raw byte keeps a stray value such as 2 visible, which a conversion from bool to
    // a number could turn into 1.
    unsigned char byte;
    std::memcpy(&byte, &value, 1);
    return byte;
}

TEST_F(Flat, ConnectWriteReadDisconnect)
{
    tester->Answer("*IDN?", "SIM\n").Answer("MEAS?", "1.5\n");
    EXPECT_EQ(Byte(GpibConnect()), 1);
    EXPECT_EQ(Byte(GpibWrite("MEAS?")), 1);
    char reply[101];
    EXPECT_EQ(Byte(GpibRead(reply, sizeof reply)), 1);
    EXPECT_STREQ(reply, "1.5\n");
    EXPECT_EQ(Byte(GpibClear()), 1);
    EXPECT_EQ(Byte(GpibDisConnect()), 1);
    const auto lines = Transcript();
    // The lines of the connect are still in the record, so only the last six are compared; with
    // fewer than six, lines.end() - 6 would point before the start.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_THAT(std::vector<std::string>(lines.end() - 6, lines.end()),
                ElementsAre(Sent("MEAS?"), Read(100, "1.5\n"), Sent("*CLR"), "sleep 200", "ibonl 1 0", "ibonl 0 0"));
}

TEST_F(Flat, ResetPassesOnWhetherTheQueueWasEmptied)
{
    ConnectAndForget();
    tester->Answer(":SYST:ERR?", "0,\"No error\"\n");
    EXPECT_EQ(Byte(GpibReset()), 1);
    // The queue counts as emptied once code 0 comes back; -350 is still an error, so the reset
    // gives 0.
    tester->Answer(":SYST:ERR?", "-350,\"Queue overflow\"\n");
    EXPECT_EQ(Byte(GpibReset()), 0);
}

TEST_F(Flat, FailedWriteIsZeroAndDisconnectIsAlwaysOne)
{
    ConnectAndForget();
    // Armed after ConnectAndForget, because setting the band writes to the bus too and would use
    // up the failure.
    simbus::FailNext("ibwrt", simbus::EABO);
    EXPECT_EQ(Byte(GpibWrite("*RST")), 0);
    EXPECT_EQ(Byte(GpibDisConnect()), 1);
}

}  // namespace
